// The rows in rectangles of cells: every row whose coordinates fall in a rectangle (all rows of a
// shared cell, not only the one it shows), placed as the mapping places them.

#include "data/CommonException.h"
#include "host/analysis/CellSelection.h"
#include "tests/support/TestDatasets.h"

#include <QTest>

using Rectangles = QVector<QVector<qint64>>; // x1, y1, x2, y2 each

class tst_CellSelection : public QObject
{
    Q_OBJECT
private:
    // Rows 0..5 on a 3 x 2 grid from (-1, 4), then three more rows on (0, 5) and one on a far
    // cell (10, 10).
    static Matrix fixture()
    {
        QVector<QVector<QVariant>> rows;
        for (int y = 4; y <= 5; ++y)
            for (int x = -1; x <= 1; ++x)
                rows.append({x, y});
        rows.append({0, 5});
        rows.append({QStringLiteral("0"), QStringLiteral("5")}); // as texts, read as numbers
        rows.append({0.0, 5.0});
        rows.append({10, 10});
        return TestDatasets::make({"x", "y"}, rows);
    }

private slots:
    void rowsInRectangles_data()
    {
        QTest::addColumn<Rectangles>("rectangles");
        QTest::addColumn<std::vector<qint64>>("expected");
        QTest::newRow("a cell shared by four rows gives all four")
            << Rectangles{{0, 5, 0, 5}} << std::vector<qint64>{4, 6, 7, 8};
        QTest::newRow("corners in any order") << Rectangles{{1, 4, -1, 4}} << std::vector<qint64>{0, 1, 2};
        QTest::newRow("the whole grid") << Rectangles{{-1, 4, 1, 5}} << std::vector<qint64>{0, 1, 2, 3, 4, 5, 6, 7, 8};
        QTest::newRow("overlapping rectangles count a row once")
            << Rectangles{{-1, 4, 0, 5}, {0, 4, 1, 4}} << std::vector<qint64>{0, 1, 2, 3, 4, 6, 7, 8};
        QTest::newRow("disjoint rectangles")
            << Rectangles{{-1, 4, -1, 4}, {10, 10, 10, 10}} << std::vector<qint64>{0, 9};
        QTest::newRow("a rectangle between the data holds nothing")
            << Rectangles{{3, 3, 9, 9}} << std::vector<qint64>{};
        QTest::newRow("no rectangle") << Rectangles{} << std::vector<qint64>{};
    }
    void rowsInRectangles()
    {
        QFETCH(Rectangles, rectangles);
        QFETCH(std::vector<qint64>, expected);
        CellSelection selection;
        for (const QVector<qint64>& r : rectangles)
            selection.add(r[0], r[1], r[2], r[3]);
        QCOMPARE(selection.isEmpty(), rectangles.isEmpty());
        QCOMPARE(selection.rows(fixture(), QStringLiteral("x"), QStringLiteral("y")), expected);
    }

    // An empty coordinate reads as 0, as the plug-in maps it, unless the host's mapping leaves
    // such rows out; a text that is no number is unreadable too.
    void unreadableCoordinates()
    {
        const Matrix matrix = TestDatasets::make({"x", "y"},
                                                 {{0, 0}, {QVariant(), 0}, {QStringLiteral("left"), 0}, {1, 0}});
        CellSelection selection;
        selection.add(0, 0, 0, 0);
        QCOMPARE(selection.rows(matrix, "x", "y"), (std::vector<qint64>{0, 1, 2}));
        selection.setLeaveOutUnreadable(true);
        QCOMPARE(selection.rows(matrix, "x", "y"), (std::vector<qint64>{0}));
    }

    void missingColumnIsRefused()
    {
        CellSelection selection;
        selection.add(0, 0, 1, 1);
        const Matrix matrix = fixture();
        try {
            selection.rows(matrix, "x", "depth");
            QFAIL("no exception");
        } catch (const CommonException& e) {
            QCOMPARE(e.message(), QStringLiteral("the dataset has no column 'depth'"));
        }
        // Nothing was added to the shared table by the look-up.
        QCOMPARE(matrix.metadata().columnNames().size(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_CellSelection)
#include "tst_CellSelection.moc"
