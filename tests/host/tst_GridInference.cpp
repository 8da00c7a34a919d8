// Grid inference from floating-point stage positions: step and origin estimation, snapping with
// jitter, gaps and repeats in the grid, degenerate columns, and the columns added to a dataset.

#include "data/CommonException.h"
#include "host/analysis/GridInference.h"
#include "tests/support/TestDatasets.h"

#include <QTest>

#include <cmath>
#include <vector>

// Builds lists of stage positions with known grid indices and checks that GridInference::fit
// recovers each row's index, the step, the origin and the number of roughly snapped rows. It also
// checks that fit throws CommonException for positions that fit no regular grid. raster makes the
// positions from a deterministic jitter, so the data and the expected rough counts are the same on
// every run. The last two slots go through GridInference::apply on a dataset built in memory. They
// check the index columns it adds, and on failure they check the message and that the column list
// is unchanged.
Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(std::vector<qint64>)

namespace {

// Deterministic jitter in [-amplitude, amplitude].
double jitter(int i, double amplitude)
{
    // sin keeps the result within ±amplitude, and a given i always yields the same offset. The
    // expected rough counts can therefore be recomputed from i alone.
    return amplitude * std::sin(i * 12.9898 + 78.233);
}

// Positions paired, in the same order, with the grid index each one should get.
struct Grid
{
    std::vector<double> values;
    std::vector<qint64> indices;
};

// `positions` grid positions of `step` from `origin`, `repeats` rows each (a raster's X column),
// each row off by up to `amplitude` steps.
Grid raster(int positions, int repeats, double origin, double step, double amplitude)
{
    Grid grid;
    // i counts every row across all repeats, so each row gets its own jitter, and fitsGrids_data
    // can recompute that jitter from the row's place in values.
    int i = 0;
    for (int r = 0; r < repeats; ++r) {
        for (int k = 0; k < positions; ++k, ++i) {
            // The jitter is measured in steps and added before scaling. With amplitude 0.3 and
            // step 0.75, a position moves by up to 0.225.
            grid.values.push_back(origin + step * (k + jitter(i, amplitude)));
            grid.indices.push_back(k);
        }
    }
    return grid;
}

} // namespace

class tst_GridInference : public QObject
{
    Q_OBJECT
private slots:
    void fitsGrids_data()
    {
        QTest::addColumn<std::vector<double>>("values");
        QTest::addColumn<std::vector<qint64>>("indices");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("origin");
        QTest::addColumn<qint64>("roughRows");

        // Amplitude 0 gives exact positions 0 to 9, repeated three times.
        Grid exact = raster(10, 3, 0.0, 1.0, 0.0);
        QTest::newRow("integers") << exact.values << exact.indices << 1.0 << 0.0 << qint64(0);

        Grid micrometres = raster(40, 30, 0.5, 1.25, 0.0);
        QTest::newRow("micrometres") << micrometres.values << micrometres.indices << 1.25 << 0.5 << qint64(0);

        // Up to 8 % of the step: every row snaps closely.
        Grid small = raster(40, 30, -3.0, 2.5, 0.08);
        QTest::newRow("jitter below 10 %") << small.values << small.indices << 2.5 << -3.0 << qint64(0);

        // Up to 30 % of the step: rows beyond 10 % are counted.
        Grid large = raster(25, 20, 100.0, 0.75, 0.3);
        qint64 rough = 0;
        // Rows whose jitter is above 0.1 step are the expected rough rows. The index int(i)
        // matches raster's own counter, because both run over all rows in order.
        for (size_t i = 0; i < large.values.size(); ++i)
            rough += std::abs(jitter(int(i), 0.3)) > 0.1 ? 1 : 0;
        QTest::newRow("jitter up to 30 %") << large.values << large.indices << 0.75 << 100.0 << rough;

        Grid scan = raster(50, 1, 10.0, 1.25, 0.2);
        qint64 scanRough = 0;
        for (size_t i = 0; i < scan.values.size(); ++i)
            scanRough += std::abs(jitter(int(i), 0.2)) > 0.1 ? 1 : 0;
        QTest::newRow("jittered line scan, one row per position")
            << scan.values << scan.indices << 1.25 << 10.0 << scanRough;

        // Removing element 4 leaves indices 0–3 and 5–9. The step stays 1.25, position 4 stays
        // empty, and positions is still 10.
        Grid missing = raster(10, 1, 0.0, 1.25, 0.0);
        missing.values.erase(missing.values.begin() + 4);
        missing.indices.erase(missing.indices.begin() + 4);
        QTest::newRow("one missing row") << missing.values << missing.indices << 1.25 << 0.0 << qint64(0);

        // Two missing positions in a row make a gap of three steps.
        Grid hole{{0.0, 1.0, 2.0, 5.0, 6.0}, {0, 1, 2, 5, 6}};
        QTest::newRow("gap of three steps, no jitter") << hole.values << hole.indices << 1.0 << 0.0 << qint64(0);

        Grid jitteredMissing = raster(12, 15, 0.0, 1.25, 0.05);
        std::vector<double> values;
        std::vector<qint64> indices;
        // Every row at index 5 is dropped in all 15 repeats, so that position is empty everywhere
        // while the higher indices keep their numbers.
        for (size_t i = 0; i < jitteredMissing.values.size(); ++i) {
            if (jitteredMissing.indices[i] == 5)
                continue;
            values.push_back(jitteredMissing.values[i]);
            indices.push_back(jitteredMissing.indices[i]);
        }
        QTest::newRow("jittered, one position missing") << values << indices << 1.25 << 0.0 << qint64(0);

        // Jitter in fixed increments (here a 25th of the step) also fits a grid 25 times
        // finer; that grid would leave most of its positions empty.
        Grid quantised;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                // (x*7 + y*3) % 5 - 2 lies in -2..2, so each position is off by a multiple of 0.04
                // steps. For example, x=0, y=1 gives 3-2=1, so the value is 1.25·0.04 = 0.05.
                quantised.values.push_back(1.25 * (x + 0.04 * ((x * 7 + y * 3) % 5 - 2)));
                quantised.indices.push_back(x);
            }
        }
        QTest::newRow("jitter in fixed increments")
            << quantised.values << quantised.indices << 1.25 << 0.0 << qint64(0);

        // 3.0 is position 2 (2.0 + 2·0.5) a second time. Both rows must get index 2, and rows must
        // count all 9.
        Grid duplicated = raster(8, 1, 2.0, 0.5, 0.0);
        duplicated.values.push_back(3.0);
        duplicated.indices.push_back(2);
        QTest::newRow("one duplicated position") << duplicated.values << duplicated.indices << 0.5 << 2.0 << qint64(0);

        // One distinct value has no step, so the expected step is 0, the origin is the value
        // itself, and every row gets index 0.
        QTest::newRow("single row") << std::vector<double>{7.25} << std::vector<qint64>{0} << 0.0 << 7.25 << qint64(0);
        QTest::newRow("constant column") << std::vector<double>(5, -1.5) << std::vector<qint64>(5, 0) << 0.0 << -1.5
                                         << qint64(0);
    }

    void fitsGrids()
    {
        QFETCH(std::vector<double>, values);
        QFETCH(std::vector<qint64>, indices);
        QFETCH(double, step);
        QFETCH(double, origin);
        QFETCH(qint64, roughRows);

        const GridInference::Axis axis = GridInference::fit(values);
        QCOMPARE(axis.indices, indices);
        // The step must be within 0.2 % of the expected value, so a step of 0 must be exactly 0.
        // The origin must be within 5 % of the step, or within 0.05 when the step is below 1. The
        // rough count may differ by roughRows/8 with integer division: an expected 100 allows ±12,
        // and an expected 0 allows none.
        QVERIFY2(std::abs(axis.step - step) <= 0.002 * std::abs(step), qPrintable(QString::number(axis.step, 'g', 10)));
        QVERIFY2(std::abs(axis.origin - origin) <= 0.05 * std::max(step, 1.0),
                 qPrintable(QString::number(axis.origin)));
        // The fitted origin and step absorb part of the jitter, so the count moves a little.
        QVERIFY2(qAbs(axis.roughRows - roughRows) <= roughRows / 8, qPrintable(QString::number(axis.roughRows)));
        QCOMPARE(axis.rows, qint64(values.size()));
        // positions is the largest index plus one, so empty positions inside the grid are counted.
        // Every data row has at least one index.
        QCOMPARE(axis.positions, *std::max_element(indices.begin(), indices.end()) + 1);
    }

    void refusesIrregularPositions_data()
    {
        QTest::addColumn<std::vector<double>>("values");
        std::vector<double> geometric;
        // Powers of 1.5 grow by a constant factor, not a constant difference, so no single step
        // fits them.
        for (int i = 0; i < 20; ++i)
            geometric.push_back(std::pow(1.5, i));
        QTest::newRow("geometric scan") << geometric;
        std::vector<double> random;
        for (int i = 0; i < 60; ++i)
            random.push_back(50.0 + 50.0 * jitter(i, 1.0));
        QTest::newRow("random positions") << random;
        // An empty list and a list containing NaN must also throw rather than produce an axis.
        QTest::newRow("empty") << std::vector<double>{};
        QTest::newRow("not a number") << std::vector<double>{1.0, std::nan(""), 3.0};
    }

    void refusesIrregularPositions()
    {
        QFETCH(std::vector<double>, values);
        QVERIFY_EXCEPTION_THROWN(GridInference::fit(values), CommonException);
    }

    void addsIndexColumns()
    {
        // X and Y hold the same values: both axes are fitted on their own and agree.
        const Matrix m = TestDatasets::make(
            {"x", "y", "name"}, {{1.25, 1.25, "a"}, {2.51, 2.51, "b"}, {3.74, 3.74, "c"}, {6.25, 6.25, "d"}});
        const QVector<GridInference::Axis> axes = GridInference::apply(m, "x", "y");
        QCOMPARE(axes.size(), 2);
        // The index columns go after the existing ones, named after their source column with "
        // index" appended.
        QCOMPARE(m.metadata().columnNames(), (QVector<QString>{"x", "y", "name", "x index", "y index"}));
        // With a step near 1.25, the positions 1.25, 2.51, 3.74 and 6.25 snap to 0, 1, 2 and 4.
        // Index 3 stays empty, so the index is the grid position, not the row's rank.
        const qlonglong expected[] = {0, 1, 2, 4};
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(m.metadata().value(row, "x index").toLongLong(), expected[row]);
            QCOMPARE(m.metadata().value(row, "y index"), m.metadata().value(row, "x index"));
        }
        QVERIFY(qAbs(axes[0].step - 1.25) < 0.01);
        QVERIFY(GridInference::summary(axes[0]).startsWith("x: step 1.2"));
        // The largest error, 0.01 on a 1.25 step, is under 1 %, so no row counts as rough.
        QVERIFY(GridInference::summary(axes[0]).contains("0 of 4 rows snapped with an error above 10 % of the step"));

        // A second run replaces the columns instead of adding more.
        GridInference::apply(m, "x", "y");
        // Five names means the index columns were replaced, not duplicated.
        QCOMPARE(m.metadata().columnNames().size(), 5);
    }

    void applyFailsWithoutChangingTheDataset_data()
    {
        QTest::addColumn<QString>("yColumn");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing column") << "z"
                                        << "there is no column 'z'";
        QTest::newRow("text cell") << "name"
                                   << "column 'name', row 1: 'a' is not a number";
        QTest::newRow("irregular") << "irregular"
                                   << "column 'irregular': the positions do not lie on a regular grid";
    }

    void applyFailsWithoutChangingTheDataset()
    {
        QFETCH(QString, yColumn);
        QFETCH(QString, message);
        // The first row's name is 'a', and the expected message calls it row 1, so messages number
        // rows from 1.
        const Matrix m = TestDatasets::make({"x", "name", "irregular"}, {{0.0, "a", 3.0},
                                                                         {1.0, "b", 97.0},
                                                                         {2.0, "c", 14.2},
                                                                         {3.0, "d", 50.5},
                                                                         {4.0, "e", 22.9},
                                                                         {5.0, "f", 71.3},
                                                                         {6.0, "g", 8.8}});
        try {
            GridInference::apply(m, "x", yColumn);
            QFAIL("no exception");
        } catch (const CommonException& e) {
            QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
        }
        // The x column alone would fit, yet no x index column remains after the failure on y.
        QCOMPARE(m.metadata().columnNames(), (QVector<QString>{"x", "name", "irregular"}));
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_GridInference)
#include "tst_GridInference.moc"
