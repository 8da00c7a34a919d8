// The cell-to-row index: for every cell, the row whose value the mapping put there, and how
// many rows share it; checked against the mapping's own raster.

#include "charts/PlotMap.h"
#include "data/CommonException.h"
#include "data/Map2DInteger.h"
#include "host/analysis/CellRowIndex.h"
#include "tests/support/TestDatasets.h"

#include <QTest>

#include <cmath>
#include <limits>

// Each case builds a dataset, indexes it with CellRowIndex::build on two named columns, and checks
// the lookups; agreesWithTheMapping also draws the same data through Map2DInteger into a PlotMap
// and compares cell by cell.
class tst_CellRowIndex : public QObject
{
    Q_OBJECT
private slots:
    void placement_data()
    {
        // Each inner vector is one row, and its position in the outer vector is the row number the
        // index reports, counted from 0.
        QTest::addColumn<QVector<QVector<QVariant>>>("rows"); // x, y
        QTest::addColumn<QPoint>("at");
        // row is what rowAt gives, -1 for a cell no row landed on; sharing is what rowsAt counts;
        // the description counts rows from 1, so row 0 reads as "row 1".
        QTest::addColumn<qint64>("row");
        QTest::addColumn<qint64>("sharing");
        QTest::addColumn<QString>("description");
        // These rows span x 2 to 4 and y 5 to 6, so (3, 5) lies inside the raster but holds no
        // row, while (1, 5) and (2, 7) lie outside it.
        const QVector<QVector<QVariant>> corner{{2, 5}, {4, 5}, {2, 6}};
        QTest::newRow("first row") << corner << QPoint(2, 5) << qint64(0) << qint64(1) << "row 1 at (2, 5)";
        QTest::newRow("last row") << corner << QPoint(2, 6) << qint64(2) << qint64(1) << "row 3 at (2, 6)";
        QTest::newRow("empty cell") << corner << QPoint(3, 5) << qint64(-1) << qint64(0) << "";
        QTest::newRow("left of the raster") << corner << QPoint(1, 5) << qint64(-1) << qint64(0) << "";
        QTest::newRow("above the raster") << corner << QPoint(2, 7) << qint64(-1) << qint64(0) << "";
        // Rows 0, 2 and 3 all land on (12, 7); the expected row 3 means the last of them keeps the
        // cell, and the description names it as row 4.
        const QVector<QVector<QVariant>> shared{{12, 7}, {0, 0}, {12, 7}, {12, 7}, {3, 3}};
        QTest::newRow("three rows share a cell, the last shows")
            << shared << QPoint(12, 7) << qint64(3) << qint64(3) << "3 rows at (12, 7); showing the last (row 4)";
        const QVector<QVector<QVariant>> negative{{-3, -1}, {3, 1}};
        // The raster starts at (-3, -1), so negative coordinates are ordinary cells and not out of
        // range.
        QTest::newRow("negative coordinates")
            << negative << QPoint(-3, -1) << qint64(0) << qint64(1) << "row 1 at (-3, -1)";
        // Row 0 at (2.5, 0.4) is expected at (3, 0), so 2.5 rounds up and 0.4 rounds down; rows 1
        // and 2 each have one NaN coordinate and are placed nowhere; row 3 sits at (0, 0).
        const QVector<QVector<QVariant>> reals{{2.5, 0.4}, {std::nan(""), 0}, {1.0, std::nan("")}, {0.0, 0.0}};
        QTest::newRow("reals round as the mapping rounds them")
            << reals << QPoint(3, 0) << qint64(0) << qint64(1) << "row 1 at (3, 0)";
        // Row 2 would have x 1 but its y is NaN, so (1, 0) stays empty.
        QTest::newRow("rows without a coordinate have no cell")
            << reals << QPoint(1, 0) << qint64(-1) << qint64(0) << "";
    }
    void placement()
    {
        QFETCH(QVector<QVector<QVariant>>, rows);
        QFETCH(QPoint, at);
        QFETCH(qint64, row);
        QFETCH(qint64, sharing);
        QFETCH(QString, description);
        const CellRowIndex index = CellRowIndex::build(TestDatasets::make({"x", "y"}, rows), "x", "y");
        QCOMPARE(index.rowAt(at.x(), at.y()), row);
        QCOMPARE(index.rowsAt(at.x(), at.y()), sharing);
        QCOMPARE(index.describe(at.x(), at.y()), description);
    }

    // Every cell of the mapping's raster holds the value of the row the index names: the colour
    // column is the row number, so the cell's value says which row won it.
    void agreesWithTheMapping()
    {
        // 500 rows with collisions and gaps: x is a half value (i % 13) + 0.5 on every 7th row,
        // else a whole number in -5..17 (i = 1 gives 7 % 23 - 5 = 2); y is NaN on every 11th row,
        // else 0..16.
        QVector<QVector<QVariant>> rows;
        for (int i = 0; i < 500; ++i) {
            const QVariant x = i % 7 == 0 ? QVariant(double(i % 13) + 0.5) : QVariant(qlonglong(i * 7 % 23) - 5);
            const QVariant y = i % 11 == 0 ? QVariant(std::nan("")) : QVariant(i * 3 % 17);
            // The z column is the row number, so the value the plot holds in a cell names the row
            // that wrote it last.
            rows.append({x, y, double(i)});
        }
        const Matrix matrix = TestDatasets::make({"x", "y", "z"}, rows);
        Charts::PlotMap plot(QStringLiteral("map"));
        Map2DInteger map;
        map.setPlot(&plot);
        map.setMatrix(matrix);
        map.setXColumn("x");
        map.setYColumn("y");
        map.setZColumn("z");
        // start runs the mapping and fills the plot; every set call above has to come first.
        map.start();

        const CellRowIndex index = CellRowIndex::build(matrix, "x", "y");
        // The index has to cover exactly the plot's grid: same width, height and origin.
        QCOMPARE(index.width(), qint64(plot.gridWidth()));
        QCOMPARE(index.height(), qint64(plot.gridHeight()));
        QCOMPARE(double(index.minX()), plot.minX());
        QCOMPARE(double(index.minY()), plot.minY());
        int shared = 0;
        for (qint64 y = index.minY(); y < index.minY() + index.height(); ++y) {
            for (qint64 x = index.minX(); x < index.minX() + index.width(); ++x) {
                const qint64 row = index.rowAt(x, y);
                // A cell has a row in the index exactly when the plot has a cell there, and then
                // the plot's value is that row's number.
                QCOMPARE(row >= 0, plot.contains(x, y));
                if (row >= 0)
                    QCOMPARE(plot.cellAt(x, y).z, double(row));
                // The bool counts as 0 or 1, so this counts the cells that several rows share.
                shared += index.rowsAt(x, y) > 1;
            }
        }
        // At least one shared cell must occur, otherwise the last-row-wins rule would go untested
        // by this data.
        QVERIFY(shared > 0);
    }

    void refusals_data()
    {
        QTest::addColumn<QVector<QVector<QVariant>>>("rows");
        QTest::addColumn<QString>("yColumn");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing column") << QVector<QVector<QVariant>>{{1, 1}} << "depth"
                                        << "the dataset has no column 'depth'";
        // x values 0 and the largest qlonglong span that value plus one cells,
        // 9223372036854775808, which the message states before build refuses.
        QTest::newRow("far-apart points")
            << QVector<QVector<QVariant>>{{0, 0}, {std::numeric_limits<qlonglong>::max(), 0}} << "y"
            << "a raster spanning 9223372036854775808 x 1 cells is too large to index";
    }
    void refusals()
    {
        QFETCH(QVector<QVector<QVariant>>, rows);
        QFETCH(QString, yColumn);
        QFETCH(QString, message);
        // Any return from build falls through to QFAIL; only a CommonException with the exact
        // message passes.
        try {
            CellRowIndex::build(TestDatasets::make({"x", "y"}, rows), "x", yColumn);
            QFAIL("not refused");
        } catch (const CommonException& e) {
            QCOMPARE(e.message(), message);
        }
    }

    void datasetWithoutPlacedRowsGivesAnEmptyIndex()
    {
        // Each row lacks one coordinate, so no row is placed and every lookup answers -1.
        const CellRowIndex index = CellRowIndex::build(
            TestDatasets::make({"x", "y"}, {{std::nan(""), 1}, {2, std::nan("")}}), "x", "y");
        QVERIFY(index.isEmpty());
        QCOMPARE(index.rowAt(2, 1), qint64(-1));
    }
};

QTEST_MAIN(tst_CellRowIndex)
#include "tst_CellRowIndex.moc"
