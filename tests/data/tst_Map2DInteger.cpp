// The raster mapping: grid shape and range, cell contents, stops, progress and oversized grids.

#include "charts/PlotMap.h"
#include "data/AlgorithmOperationStopped.h"
#include "data/Map2DInteger.h"
#include "data/Runnable.h"
#include "tests/support/TestDatasets.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <future>
#include <limits>
#include <optional>
#include <stdexcept>

class tst_Map2DInteger : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<Charts::PlotMap> m_plot;
    std::unique_ptr<Map2DInteger> m_map;

    void configure(const Matrix& matrix, const QString& z = QStringLiteral("z"))
    {
        m_map->setMatrix(matrix);
        m_map->setXColumn(QStringLiteral("x"));
        m_map->setYColumn(QStringLiteral("y"));
        m_map->setZColumn(z);
    }

private slots:
    void init()
    {
        m_plot = std::make_unique<Charts::PlotMap>(QStringLiteral("map"));
        m_map = std::make_unique<Map2DInteger>();
        m_map->setPlot(m_plot.get());
    }

    void cleanup()
    {
        m_map.reset();
        m_plot.reset();
    }

    void gridShapeAndCells()
    {
        configure(TestDatasets::make({"x", "y", "z"}, {{2, 5, 1.0}, {4, 5, 2.0}, {2, 6, 3.0}}));
        m_map->start();
        QCOMPARE(m_plot->gridWidth(), 3);
        QCOMPARE(m_plot->gridHeight(), 2);
        QCOMPARE(m_plot->minX(), 2.0);
        QCOMPARE(m_plot->maxX(), 4.0);
        QCOMPARE(m_plot->minY(), 5.0);
        QCOMPARE(m_plot->maxY(), 6.0);
        QVERIFY(m_plot->contains(2, 5));
        QVERIFY(m_plot->contains(4, 5));
        QVERIFY(m_plot->contains(2, 6));
        QVERIFY(!m_plot->contains(3, 5));
        QVERIFY(!m_plot->contains(3, 6));
        QVERIFY(!m_plot->contains(4, 6));
        QCOMPARE(m_plot->cellAt(4, 5).z, 2.0);
        QCOMPARE(m_plot->cellAt(4, 5).x, 4.0);
        QCOMPARE(m_plot->cellAt(2, 6).y, 6.0);
        // Continuous colours: 1 is the low end (blue), 3 the high end (red).
        QCOMPARE(m_plot->cellAt(2, 5).colour, QColor(Qt::blue));
        QCOMPARE(m_plot->cellAt(2, 6).colour, QColor(Qt::red));
    }

    void lastRowWins()
    {
        configure(TestDatasets::make({"x", "y", "z"}, {{0, 0, "a"}, {1, 0, "b"}, {0, 0, "c"}}));
        m_map->start();
        // Categories in order of first appearance: a black, b red, c green.
        QCOMPARE(m_plot->cellAt(0, 0).colour, QColor(5, 217, 5));
        QCOMPARE(m_plot->cellAt(1, 0).colour, QColor(255, 0, 0));
        QCOMPARE(m_plot->cellAt(0, 0).z, 0.0); // a text value converts to 0
    }

    void shapes_data()
    {
        using Rows = QVector<QVector<QVariant>>;
        using Cells = QVector<QVector<double>>;
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<Cells>("cells"); // (x, y, z): each a defined cell holding that z
        QTest::addColumn<qint64>("skipped");

        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        const double lowest = -9223372036854775808.0; // the 64-bit ends, as doubles
        const double highest = 9223372036854775807.0;
        const qint64 big = (qint64(1) << 53) + 1; // the first integer a double cannot hold

        QTest::newRow("negative coordinates") << Rows{{-3, 0, 1}, {3, 0, 2}} << 7 << 1
                                              << Cells{{-3, 0, 1}, {3, 0, 2}} << qint64(0);
        QTest::newRow("single row") << Rows{{10, -4, 1}} << 1 << 1 << Cells{{10, -4, 1}} << qint64(0);
        // Doubles become integers as QVariant converts them: rounded to the nearest, halves up.
        QTest::newRow("non-integral values") << Rows{{0.9, 1.5, 1}, {2.2, -0.7, 2}} << 2 << 4
                                             << Cells{{1, 2, 1}, {2, -1, 2}} << qint64(0);
        QTest::newRow("negative halves round up") << Rows{{-2.5, -0.5, 1}} << 1 << 1 << Cells{{-2, 0, 1}}
                                                  << qint64(0);
        QTest::newRow("text coordinates count as 0") << Rows{{"a", 2, 1}, {3, "b", 2}} << 4 << 3
                                                     << Cells{{0, 2, 1}, {3, 0, 2}} << qint64(0);
        QTest::newRow("NaN coordinates leave their rows out")
            << Rows{{nan, 0, 1}, {2, 1, 2}, {3, nan, 3}} << 1 << 1 << Cells{{2, 1, 2}} << qint64(2);
        QTest::newRow("only NaN coordinates") << Rows{{nan, nan, 1}} << 0 << 0 << Cells{} << qint64(1);
        QTest::newRow("far negative double keeps its sign")
            << Rows{{-9.3e18, 0, 1}} << 1 << 1 << Cells{{lowest, 0, 1}} << qint64(0);
        QTest::newRow("doubles beyond the 64-bit range saturate")
            << Rows{{1e300, -inf, 1}} << 1 << 1 << Cells{{highest, lowest, 1}} << qint64(0);
        // 2^53 + 1 and 2^53 + 3 round to the doubles 2^53 and 2^53 + 4: only the integers keep
        // the three rows in three cells.
        QTest::newRow("integers beyond 2^53 keep their cells")
            << Rows{{big, 0, 1}, {big + 1, 0, 2}, {big + 2, 0, 3}} << 3 << 1
            << Cells{{double(big), 0, 1}, {double(big + 1), 0, 2}, {double(big + 2), 0, 3}} << qint64(0);
    }

    void shapes()
    {
        QFETCH(QVector<QVector<QVariant>>, rows);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QVector<QVector<double>>, cells);
        QFETCH(qint64, skipped);
        configure(TestDatasets::make({"x", "y", "z"}, rows));
        m_map->start();
        QCOMPARE(m_plot->gridWidth(), width);
        QCOMPARE(m_plot->gridHeight(), height);
        QCOMPARE(m_map->skippedRows(), skipped);
        for (const QVector<double>& cell : cells) {
            const std::optional<MapPoint> point = m_plot->definedCellAt(cell[0], cell[1]);
            QVERIFY2(point, qPrintable(QStringLiteral("no cell at (%1, %2)").arg(cell[0]).arg(cell[1])));
            QCOMPARE(point->z, cell[2]);
            QCOMPARE(point->x, cell[0]);
            QCOMPARE(point->y, cell[1]);
        }
    }

    // A column is read by its exact name; only a name that no column has goes through the
    // table's creating look-up, which drops ':' and ';'. No column is added for an existing one.
    void columnsByExactName_data()
    {
        QTest::addColumn<QString>("xName");
        QTest::addColumn<int>("width");

        QTest::newRow("name with a colon") << "x:um" << 3;
        QTest::newRow("name with a semicolon") << "x;um" << 4;
        QTest::newRow("plain name beside punctuated ones") << "xum" << 5;
        QTest::newRow("colon name without a plain twin") << "t:K" << 7;
        QTest::newRow("missing name falls back to the plain one") << "x:u:m" << 5;
    }

    void columnsByExactName()
    {
        QFETCH(QString, xName);
        QFETCH(int, width);
        const QVector<QString> names{"x:um", "x;um", "xum", "t:K", "y", "z"};
        const Matrix matrix = TestDatasets::make(names, {{0, 5, 10, 0, 0, 1.0}, {2, 8, 14, 6, 0, 2.0}});
        configure(matrix);
        m_map->setXColumn(xName);
        m_map->start();
        QCOMPARE(m_plot->gridWidth(), width);
        QCOMPARE(matrix.metadata().columnNames(), names);
    }

    void missingColumnsAreAddedAndReadAsZero()
    {
        const Matrix matrix = TestDatasets::make({"x"}, {{1}, {3}});
        configure(matrix, QStringLiteral("absent"));
        m_map->setYColumn(QStringLiteral("y"));
        m_map->start();
        QVERIFY(matrix.metadata().hasColumn("y"));
        QVERIFY(matrix.metadata().hasColumn("absent"));
        QVERIFY(!matrix.metadata().value(1, "y").isValid());
        QCOMPARE(m_plot->gridWidth(), 3);
        QCOMPARE(m_plot->gridHeight(), 1);
        QCOMPARE(m_plot->minY(), 0.0);
        // No colour column: the model has no colour, so the cells hold invalid colours.
        QVERIFY(!m_plot->cellAt(1, 0).colour.isValid());
    }

    void stopWhileReadingLeavesThePlotAlone()
    {
        // A plot with an earlier result in it.
        m_plot->setRange(0, 1, 0, 1);
        m_plot->setGridSize(2, 2);
        MapPoint old;
        old.x = 1;
        old.y = 1;
        old.z = 7;
        old.colour = Qt::red;
        QVERIFY(m_plot->setCell(1, 1, old));

        QVector<QVector<QVariant>> rows;
        for (int i = 0; i < 5000; ++i)
            rows.append({i % 50, i / 50, i});
        configure(TestDatasets::make({"x", "y", "z"}, rows));
        // Stop from within the computation once it is reading (direct delivery: same thread).
        connect(m_map.get(), &AlgorithmOperation::progressChanged, m_map.get(), [this](double p) {
            if (p > 0.2 && p < 0.8)
                m_map->stop();
        });
        QVERIFY_EXCEPTION_THROWN(m_map->start(), AlgorithmOperationStopped);
        QCOMPARE(m_plot->gridWidth(), 2);
        QCOMPARE(m_plot->gridHeight(), 2);
        QCOMPARE(m_plot->cellAt(1, 1).z, 7.0);
    }

    void progressIsBounded_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("10 rows") << 10;
        QTest::newRow("200000 rows") << 200000;
    }

    void progressIsBounded()
    {
        QFETCH(int, rows);
        QVector<QVector<QVariant>> data;
        data.reserve(rows);
        for (int i = 0; i < rows; ++i)
            data.append({i % 400, i / 400, double(i)});
        configure(TestDatasets::make({"x", "y", "z"}, data));
        QSignalSpy spy(m_map.get(), &AlgorithmOperation::progressChanged);
        m_map->start();
        QVERIFY(spy.count() <= 1005);
        QVERIFY(spy.count() >= 3);
        // A fresh operation is at 0 already, so the first report is 0.01; the last is exactly 1.0.
        QCOMPARE(spy.at(0).at(0).toDouble(), 0.01);
        QCOMPARE(spy.last().at(0).toDouble(), 1.0);
        double previous = 0.0;
        for (int i = 1; i < spy.count(); ++i) {
            const double p = spy.at(i).at(0).toDouble();
            QVERIFY2(p >= previous, qPrintable(QStringLiteral("progress went back at %1").arg(i)));
            previous = p;
        }
    }

    void noRowsClearsThePlot()
    {
        m_plot->setRange(0, 1, 0, 1);
        m_plot->setGridSize(2, 2);
        configure(Matrix::create(0, 0));
        QSignalSpy spy(m_map.get(), &AlgorithmOperation::progressChanged);
        m_map->start();
        QCOMPARE(m_plot->gridWidth(), 0);
        QVERIFY(!m_plot->contains(0, 0));
        QCOMPARE(m_plot->minX(), 0.0); // the range stays as it was, no inverted nonsense
        QCOMPARE(m_plot->maxX(), 1.0);
        QCOMPARE(spy.last().at(0).toDouble(), 1.0);
    }

    void oversizedGridFailsCleanly_data()
    {
        QTest::addColumn<QVector<QVector<QVariant>>>("rows");
        QTest::addColumn<QString>("expected");
        QTest::newRow("width beyond int") << QVector<QVector<QVariant>>{{qint64(0), 0, 1}, {qint64(5000000000), 0, 2}}
                                          << "too large";
        QTest::newRow("extreme coordinates") << QVector<QVector<QVariant>>{{std::numeric_limits<qint64>::min(), 0, 1},
                                                                           {std::numeric_limits<qint64>::max(), 0, 2}}
                                             << "too large";
        QTest::newRow("more cells than memory") << QVector<QVector<QVariant>>{{0, 0, 1}, {2000000000, 2000000000, 2}}
                                                << "MiB are available";
    }

    void oversizedGridFailsCleanly()
    {
        QFETCH(QVector<QVector<QVariant>>, rows);
        QFETCH(QString, expected);
        configure(TestDatasets::make({"x", "y", "z"}, rows));
        try {
            m_map->start();
            QFAIL("no exception");
        } catch (const std::length_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(expected), e.what());
        }
        QVERIFY(!m_map->isRunning());
        QCOMPARE(m_plot->gridWidth(), 0);
    }

    void runsOnThePoolWhileTheTableIsRead()
    {
        QVector<QVector<QVariant>> data;
        for (int i = 0; i < 20000; ++i)
            data.append({i % 100, i / 100, i % 7});
        const Matrix matrix = TestDatasets::make({"x", "y", "z"}, data);
        configure(matrix, QStringLiteral("z"));
        m_map->setYColumn(QStringLiteral("y:")); // reads column "y" through the creating accessor

        // The pool thread counts the finished signals and hands the count over through a
        // future, which ThreadSanitizer sees as the synchronisation it is (a signal spy and
        // waitForDone() are not visible to it).
        std::promise<int> finished;
        auto* runnable = new Runnable([this, &finished] {
            int count = 0;
            const QMetaObject::Connection counting =
                connect(m_map.get(), &AlgorithmOperation::finished, m_map.get(), [&count] { ++count; },
                        Qt::DirectConnection);
            m_map->start();
            disconnect(counting);
            finished.set_value(count);
        });
        QThreadPool::globalInstance()->start(runnable, 0);
        // The GUI thread keeps reading and growing the shared table meanwhile.
        for (int i = 0; i < 200; ++i) {
            matrix.metadata().value(i, "z");
            matrix.metadata().cell(i, "extra") = i;
        }
        QCOMPARE(finished.get_future().get(), 1);
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(m_plot->gridWidth(), 100);
        QCOMPARE(m_plot->gridHeight(), 200);
        QCOMPARE(m_plot->cellAt(99, 199).z, double(19999 % 7));
    }
};

QTEST_MAIN(tst_Map2DInteger)
#include "tst_Map2DInteger.moc"
