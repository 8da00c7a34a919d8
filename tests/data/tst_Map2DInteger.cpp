// The raster mapping: grid shape and range, cell contents, stops, progress and oversized grids.

#include "charts/PlotMap.h"
#include "data/AlgorithmOperationStopped.h"
#include "data/Map2DInteger.h"
#include "data/Runnable.h"
#include "tests/support/TestDatasets.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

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
        QTest::addColumn<QVector<QVector<QVariant>>>("rows");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("negative coordinates") << QVector<QVector<QVariant>>{{-3, 0, 1}, {3, 0, 2}} << 7 << 1;
        QTest::newRow("single row") << QVector<QVector<QVariant>>{{10, -4, 1}} << 1 << 1;
        // Doubles become integers as QVariant converts them: rounded to the nearest.
        QTest::newRow("non-integral values") << QVector<QVector<QVariant>>{{0.9, 1.5, 1}, {2.2, -0.7, 2}} << 2 << 4;
        QTest::newRow("text coordinates count as 0") << QVector<QVector<QVariant>>{{"a", 2, 1}, {3, "b", 2}} << 4 << 3;
    }

    void shapes()
    {
        QFETCH(QVector<QVector<QVariant>>, rows);
        QFETCH(int, width);
        QFETCH(int, height);
        configure(TestDatasets::make({"x", "y", "z"}, rows));
        m_map->start();
        QCOMPARE(m_plot->gridWidth(), width);
        QCOMPARE(m_plot->gridHeight(), height);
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

        QSignalSpy finished(m_map.get(), &AlgorithmOperation::finished);
        auto* runnable = new Runnable([this] { m_map->start(); });
        QThreadPool::globalInstance()->start(runnable, 0);
        // The GUI thread keeps reading and growing the shared table meanwhile.
        for (int i = 0; i < 200; ++i) {
            matrix.metadata().value(i, "z");
            matrix.metadata().cell(i, "extra") = i;
        }
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(m_plot->gridWidth(), 100);
        QCOMPARE(m_plot->gridHeight(), 200);
        QCOMPARE(m_plot->cellAt(99, 199).z, double(19999 % 7));
    }
};

QTEST_MAIN(tst_Map2DInteger)
#include "tst_Map2DInteger.moc"
