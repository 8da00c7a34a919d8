// The decision before a map is computed, and the raster size it shares with the mapping: each
// rule with the reason a user reads, the row limit, the integral rule's first rows only, and
// sizes far beyond what an int or a quint64 holds, never shown as a clamped figure.

#include "data/MappingCheck.h"
#include "data/RasterSize.h"
#include "tests/support/TestDatasets.h"

#include <QTest>

#include <limits>

// Each *_data slot builds a table, and the slot of the same name fetches one row at a time, so
// every QTest::newRow below runs its check once with those values.
class tst_MappingCheck : public QObject
{
    Q_OBJECT
private slots:
    void rasterSize_data()
    {
        QTest::addColumn<qint64>("minX");
        QTest::addColumn<qint64>("maxX");
        QTest::addColumn<qint64>("minY");
        QTest::addColumn<qint64>("maxY");
        QTest::addColumn<bool>("fitsInt");
        QTest::addColumn<QString>("sentence"); // for 3 rows

        const qint64 lo = std::numeric_limits<qint64>::min();
        const qint64 hi = std::numeric_limits<qint64>::max();
        // 0..6000 inclusive is 6,001 cells per axis, or 36,012,001 cells; at the 17 bytes per cell
        // shown by the one-cell row that is 612,204,017 bytes, printed to two significant figures
        // as 610 MB.
        QTest::newRow("three far corners") << qint64(0) << qint64(6000) << qint64(0) << qint64(6000) << true
                                           << "The rows span 6,001 x 6,001 cells (about 610 MB) for 3 rows.";
        QTest::newRow("one cell") << qint64(-4) << qint64(-4) << qint64(7) << qint64(7) << true
                                  << "The rows span 1 x 1 cells (about 17 bytes) for 3 rows.";
        // 3,000,000,001 is above an int's range, so fitsInt is false; 3,000,000,001 x 3 cells x 17
        // bytes is about 153 GB, printed as 150 GB.
        QTest::newRow("3e9 wide: beyond an int") << qint64(0) << qint64(3000000000) << qint64(0) << qint64(2) << false
                                                 << "The rows span 3,000,000,001 x 3 cells (about 150 GB) for 3 rows.";
        // From the smallest to the largest qint64 the width is 2^64, one more than a quint64
        // holds, yet the sentence prints the exact figure; 2^64 x 17 bytes is about 314 EB, shown
        // as 310.
        QTest::newRow("every 64-bit coordinate")
            << lo << hi << qint64(0) << qint64(0) << false
            << "The rows span 18,446,744,073,709,551,616 x 1 cells (about 310 EB) for "
               "3 rows.";
    }

    void rasterSize()
    {
        QFETCH(qint64, minX);
        QFETCH(qint64, maxX);
        QFETCH(qint64, minY);
        QFETCH(qint64, maxY);
        QFETCH(bool, fitsInt);
        QFETCH(QString, sentence);
        const RasterSize size = RasterSize::of(minX, maxX, minY, maxY);
        QCOMPARE(size.fitsInt(), fitsInt);
        QCOMPARE(size.sentence(3), sentence);
        // Cells and bytes are checked as exact products only when the size fits an int; otherwise
        // the test asks only that the cell count is not below the width.
        if (size.fitsInt()) {
            QCOMPARE(size.cells(), size.width() * size.height());
            QCOMPARE(size.bytes(), size.cells() * RasterSize::bytesPerCell);
        } else {
            QVERIFY(size.cells() >= size.width());
        }
        // A minimum X above the maximum X gives an empty size, whatever the Y range.
        QVERIFY(RasterSize::of(1, 0, 0, 0).isEmpty());
    }

    void decision_data()
    {
        QTest::addColumn<QVector<QString>>("columns");
        QTest::addColumn<QVector<QVector<QVariant>>>("rows");
        QTest::addColumn<QString>("x");
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("reason");

        const QVector<QString> xyz{"x", "y", "z"};
        using Rows = QVector<QVector<QVariant>>;
        // The X column comes from each row, while decision() always passes "y" as Y; row numbers
        // in the reasons are 1-based, so the table's second row is "row 2".
        QTest::newRow("integral") << xyz << Rows{{0, 0, 1}, {3, 2, 2}} << "x" << int(MappingCheck::Accepted)
                                  << QString();
        QTest::newRow("same column") << xyz << Rows{{0, 0, 1}} << "y" << int(MappingCheck::SameColumn)
                                     << "X and Y are the same column ('y')";
        QTest::newRow("a fraction in row 2")
            << xyz << Rows{{0, 0, 1}, {0.5, 0, 1}} << "x" << int(MappingCheck::NotIntegral)
            << "column x holds values that are not whole numbers (the first: row 2, 0.5); try Infer grid (--grid auto)";
        QTest::newRow("a text") << xyz << Rows{{"left", 0, 1}} << "x" << int(MappingCheck::NotIntegral)
                                << "column x holds values that are not whole numbers (the first: row 1, \"left\"); "
                                   "try Infer grid (--grid auto)";
        // X is "x" here, so the empty cell lies in the Y column; it is reported under NotIntegral
        // and gets no grid hint.
        QTest::newRow("an empty cell") << xyz << Rows{{0, 0, 1}, {1, QVariant(), 1}} << "x"
                                       << int(MappingCheck::NotIntegral)
                                       << "column y has empty cells (the first: row 2)";
        // 3,000,000,000 is whole but above 2,147,483,647, so it is refused; the reason prints the
        // value without separators.
        QTest::newRow("beyond an int") << xyz << Rows{{0, 0, 1}, {qlonglong(3000000000), 1, 1}} << "x"
                                       << int(MappingCheck::NotIntegral)
                                       << "column x holds whole numbers beyond +-2,147,483,647 (the first: row 2, "
                                          "3000000000); try Infer grid (--grid auto)";
        QTest::newRow("a column the dataset lacks")
            << xyz << Rows{{0, 0, 1}} << "east" << int(MappingCheck::MissingColumn)
            << "the dataset has no column 'east'";
        QTest::newRow("three far corners")
            << xyz << Rows{{0, 0, 1}, {6000, 0, 2}, {0, 6000, 3}} << "x" << int(MappingCheck::RasterTooLarge)
            << "The rows span 6,001 x 6,001 cells (about 610 MB) for 3 rows.";
        // The limit applies to cells: 5,000 x 5,001 is 25,005,000, which is over it, while the
        // next row's 5,000 x 5,000 is exactly 25,000,000 and is accepted.
        QTest::newRow("25,005,000 cells from 2 rows")
            << xyz << Rows{{0, 0, 1}, {4999, 5000, 2}} << "x" << int(MappingCheck::RasterTooLarge)
            << "The rows span 5,000 x 5,001 cells (about 430 MB) for 2 rows.";
        QTest::newRow("25,000,000 cells from 2 rows: not more than the limit")
            << xyz << Rows{{0, 0, 1}, {4999, 4999, 2}} << "x" << int(MappingCheck::Accepted) << QString();

        // The integral rule reads the first 1000 rows only; the raster rule sees every row.
        Rows late;
        // Rows 1 to 1000 fill x 0..9 and y 0..99, a raster of 1,000 cells, so only the 1001st row
        // can break a rule.
        for (int i = 0; i < 1000; ++i)
            late.append({i % 10, i / 10, 1});
        late.append({0.5, 0.5, 1});
        QTest::newRow("a fraction after 1000 rows") << xyz << late << "x" << int(MappingCheck::Accepted) << QString();
        Rows farLate = late;
        // A far but whole coordinate in place of the fraction stretches the raster to 1,000,001 on
        // each axis, about 1e12 cells.
        farLate.last() = {1000000, 1000000, 1};
        QTest::newRow("a far row after 1000 rows")
            << xyz << farLate << "x" << int(MappingCheck::RasterTooLarge)
            << "The rows span 1,000,001 x 1,000,001 cells (about 17 TB) for 1,001 rows.";
    }

    void decision()
    {
        QFETCH(QVector<QString>, columns);
        QFETCH(QVector<QVector<QVariant>>, rows);
        QFETCH(QString, x);
        QFETCH(int, rule);
        QFETCH(QString, reason);
        // Only X varies between rows and Y is fixed to "y"; this is how the "same column" and
        // "missing column" cases arise.
        const MappingCheck check = MappingCheck::of(TestDatasets::make(columns, rows), x, QStringLiteral("y"));
        QCOMPARE(int(check.rule()), rule);
        // asks() is true for every rule except Accepted.
        QCOMPARE(check.asks(), rule != MappingCheck::Accepted);
        QCOMPARE(check.reason(), reason);
        // The warning adds the raster's size, and only that.
        QCOMPARE(check.warningDetail(), rule == MappingCheck::RasterTooLarge ? reason : QString());
    }

    void rowLimit_data()
    {
        QTest::addColumn<quint64>("rows");
        QTest::addColumn<bool>("asks");
        // The limit is inclusive: 25,000,000 rows pass, and one more row is asked about, with the
        // count printed with separators.
        QTest::newRow("25,000,000 rows") << quint64(25000000) << false;
        QTest::newRow("25,000,001 rows") << quint64(25000001) << true;
    }

    // The metadata holds 1000 rows, the dataset more: the rows beyond are empty cells, which the
    // mapping reads as 0 and which keep the raster small.
    void rowLimit()
    {
        QFETCH(quint64, rows);
        QFETCH(bool, asks);
        // With zero columns of numbers, the row count sets the dataset's size, and x and y come
        // only from the metadata.
        Matrix dataset = Matrix::create(rows, 0);
        std::vector<QVariant> x(1000);
        std::vector<QVariant> y(1000);
        for (int i = 0; i < 1000; ++i) {
            // x runs 0..39 and y 0..24, a 40 x 25 raster of 1,000 cells, so only the row count can
            // cause a refusal.
            x[static_cast<size_t>(i)] = i % 40;
            y[static_cast<size_t>(i)] = i / 40;
        }
        dataset.metadata().setColumn(QStringLiteral("x"), std::move(x));
        dataset.metadata().setColumn(QStringLiteral("y"), std::move(y));
        const MappingCheck check = MappingCheck::of(dataset, QStringLiteral("x"), QStringLiteral("y"));
        QCOMPARE(check.asks(), asks);
        if (asks)
            QCOMPARE(check.reason(), QStringLiteral("the dataset has more than 25,000,000 rows (25,000,001)"));
    }

    // Leaving out empty and text coordinates also leaves them out of the raster's size.
    void unreadableCoordinatesSizeTheRaster()
    {
        QVector<QVector<QVariant>> rows;
        for (int i = 0; i < 1000; ++i)
            rows.append({100000 + i % 10, 100000 + i / 10, 1});
        rows.append({QVariant(), QVariant(), 1}); // after the first 1000 rows: the integral rule passes
        const Matrix dataset = TestDatasets::make({"x", "y", "z"}, rows);
        // Read as 0, the empty row stretches the raster from 0 to 100,000 on both axes.
        QCOMPARE(MappingCheck::of(dataset, "x", "y").rule(), MappingCheck::RasterTooLarge);
        // The extra true argument leaves the empty row out, so the raster stays 10 x 100 and the
        // check accepts.
        QCOMPARE(MappingCheck::of(dataset, "x", "y", true).rule(), MappingCheck::Accepted);
    }

    void nothingToMap_data()
    {
        QTest::addColumn<QVector<QString>>("columns");
        QTest::addColumn<QVector<QVector<QVariant>>>("rows");
        QTest::addColumn<QString>("z");
        QTest::addColumn<QString>("reason");
        using Rows = QVector<QVector<QVariant>>;
        const QVector<QString> xyz{"x", "y", "z"};
        const double nan = qQNaN();
        // An empty reason means there is something to map.
        QTest::newRow("a map") << xyz << Rows{{0, 0, 1}} << "z" << QString();
        QTest::newRow("texts colour by category") << xyz << Rows{{0, 0, "a"}} << "z" << QString();
        QTest::newRow("no rows") << xyz << Rows{} << "z"
                                 << "the dataset has no rows";
        // NaN and an empty cell are both unusable as colours, so the Z column offers nothing.
        QTest::newRow("no finite colour")
            << xyz << Rows{{0, 0, nan}, {1, 0, QVariant()}} << "z"
            << "column z holds no value to colour by (every cell is empty or not a finite number)";
        // "red" is a column whose only cell is empty, yet no reason is returned: a colour name
        // colours without values.
        QTest::newRow("a colour name colours without values")
            << QVector<QString>{"x", "y", "red"} << Rows{{0, 0, QVariant()}} << "red" << QString();
        // The first X cell is text and the second is empty, so no row can be placed even though Y
        // and Z are usable.
        QTest::newRow("no X anywhere")
            << xyz << Rows{{"a", 0, 1}, {QVariant(), 1, 2}} << "z"
            << "column x holds no value that places a row on the map (every cell is empty, NaN or not a whole "
               "number)";
        // The only Z value is NaN, but "w" is not a column, so the fallback named in this row
        // applies and no reason is returned.
        QTest::newRow("a missing colour column falls back to the first")
            << xyz << Rows{{0, 0, nan}} << "w" << QString();
    }

    void nothingToMap()
    {
        QFETCH(QVector<QString>, columns);
        QFETCH(QVector<QVector<QVariant>>, rows);
        QFETCH(QString, z);
        QFETCH(QString, reason);
        QCOMPARE(MappingCheck::nothingToMap(TestDatasets::make(columns, rows), "x", "y", z, true), reason);
    }
};

QTEST_MAIN(tst_MappingCheck)
#include "tst_MappingCheck.moc"
