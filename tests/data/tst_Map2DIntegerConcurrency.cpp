// The raster mapping against changes from other threads: settings changed during a run, stops in
// the writing phase, and stop-and-restart cycles at random moments.

#include "charts/PlotMap.h"
#include "data/AlgorithmOperationStopped.h"
#include "data/Map2DInteger.h"
#include "data/Runnable.h"
#include "tests/support/PlotCells.h"
#include "tests/support/TestDatasets.h"

#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace {

enum Outcome { Pending, Completed, Stopped, Failed };

} // namespace

class tst_Map2DIntegerConcurrency : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<Charts::PlotMap> m_plot;
    std::unique_ptr<Map2DInteger> m_map;

    void configure(const Matrix& matrix)
    {
        m_map->setMatrix(matrix);
        m_map->setXColumn(QStringLiteral("x"));
        m_map->setYColumn(QStringLiteral("y"));
        m_map->setZColumn(QStringLiteral("z"));
    }

    // Starts the mapper on the pool the way a node does; `done` is released with the outcome set.
    void startOnPool(std::atomic<int>& outcome, QSemaphore& done)
    {
        outcome = Pending;
        QThreadPool::globalInstance()->start(new Runnable([this, &outcome, &done] {
            try {
                m_map->start();
                outcome = Completed;
            } catch (const AlgorithmOperationStopped&) {
                outcome = Stopped;
            } catch (...) {
                outcome = Failed;
            }
            done.release();
        }));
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

    void settingsChangedDuringARunWaitForTheNext()
    {
        configure(TestDatasets::grid(4, 3, 7.0));
        Charts::PlotMap other;
        // The first report of a run comes after it took its settings; everything changes then.
        connect(m_map.get(), &AlgorithmOperation::progressChanged, [&](double p) {
            if (p != 0.01)
                return;
            m_map->setMatrix(TestDatasets::grid(2, 2, 9.0));
            m_map->setXColumn(QStringLiteral("y"));
            m_map->setZColumn(QStringLiteral("x"));
            m_map->setScale(5.0, 5.0);
            m_map->setPlot(&other);
        });
        m_map->start();
        QCOMPARE(m_plot->gridWidth(), 4);
        QCOMPARE(m_plot->gridHeight(), 3);
        QCOMPARE(m_plot->xScale(), 1.0);
        QCOMPARE(PlotCells::withZ(*m_plot, 7.0), 12);
        QCOMPARE(other.gridWidth(), 0);
    }

    void stopDuringWritingEndsAtTheNextSlice()
    {
        // Several slices of rows, so that the writing phase has checkpoints left to stop at.
        configure(TestDatasets::grid(250, 200, 1.0));
        connect(m_map.get(), &AlgorithmOperation::progressChanged, [&](double p) {
            if (p > 0.8 && p < 1.0)
                m_map->stop();
        });
        QVERIFY_EXCEPTION_THROWN(m_map->start(), AlgorithmOperationStopped);
        const int written = PlotCells::withZ(*m_plot, 1.0);
        QVERIFY2(written > 0 && written < 250 * 200, qPrintable(QString::number(written)));
    }

    // Each cycle starts a run on the pool, stops it at a random moment, changes the data and
    // starts again: the restart must always complete with the new data and end at progress 1.0.
    void stopAndRestartCycles()
    {
        const QVector<QSize> sizes = {{16, 16}, {17, 15}, {15, 17}, {16, 17}};
        QVector<Matrix> datasets;
        for (int i = 0; i < sizes.size(); ++i)
            datasets.append(TestDatasets::grid(sizes.at(i).width(), sizes.at(i).height(), i + 1.0));
        std::mt19937 random(20261212);
        std::uniform_int_distribution<int> pauseMicroseconds(0, 150);
        QSemaphore inRun;
        connect(m_map.get(), &AlgorithmOperation::started, [&] { inRun.release(); });
        std::atomic<int> first{Pending};
        std::atomic<int> second{Pending};
        QSemaphore firstDone;
        QSemaphore secondDone;
        for (int cycle = 0; cycle < 10000; ++cycle) {
            const int oldData = cycle % datasets.size();
            const int newData = (cycle + 1) % datasets.size();
            configure(datasets.at(oldData));
            startOnPool(first, firstDone);
            inRun.acquire();
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(pauseMicroseconds(random));
            while (std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            m_map->stopAndWait();

            configure(datasets.at(newData));
            startOnPool(second, secondDone);
            inRun.acquire();
            secondDone.acquire();
            firstDone.acquire();
            QCoreApplication::processEvents(); // whatever the runs queued to this thread

            const QByteArray where = "cycle " + QByteArray::number(cycle);
            QVERIFY2(first != Failed, where.constData());
            QVERIFY2(second == Completed, where.constData());
            QCOMPARE(m_map->progress(), 1.0);
            QCOMPARE(m_plot->gridWidth(), sizes.at(newData).width());
            QCOMPARE(m_plot->gridHeight(), sizes.at(newData).height());
            QVERIFY2(PlotCells::withZ(*m_plot, newData + 1.0) == sizes.at(newData).width() * sizes.at(newData).height(),
                     where.constData());
        }
    }
};

QTEST_GUILESS_MAIN(tst_Map2DIntegerConcurrency)
#include "tst_Map2DIntegerConcurrency.moc"
