// Cancellable background operations, the pool runnable and the small exception types.

#include "data/AlgorithmOperation.h"
#include "data/AlgorithmOperationStopped.h"
#include "data/CommonException.h"
#include "data/Runnable.h"
#include "data/ScopeDestroyTrigger.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

namespace {

// run() is whatever the test gives it; checkpoints are reachable from the test.
class ScriptedOperation : public AlgorithmOperation
{
public:
    std::function<void(ScriptedOperation&)> script;
    void checkpoint() { processEvents(); }
    void report(double p) { setComputationProgress(p); }

protected:
    void run() override { script(*this); }
};

} // namespace

class tst_AlgorithmOperation : public QObject
{
    Q_OBJECT
private slots:
    void stopOnIdleThenStartComputes()
    {
        ScriptedOperation op;
        op.stop();
        QVERIFY(!op.isRunning());
        bool ran = false;
        op.script = [&](ScriptedOperation& self) {
            self.checkpoint(); // running again: no throw
            ran = self.isRunning();
        };
        op.start();
        QVERIFY(ran);
        QVERIFY(!op.isRunning());
    }

    void progressEmitsOnChangeOnly()
    {
        ScriptedOperation op;
        QSignalSpy spy(&op, &AlgorithmOperation::progressChanged);
        op.report(0.5);
        op.report(0.5);
        QCOMPARE(spy.count(), 1);
        op.report(qQNaN());
        op.report(qQNaN()); // NaN never equals anything, so it always counts as a change
        QCOMPARE(spy.count(), 3);
        QCOMPARE(op.property("progress").toDouble() != op.property("progress").toDouble(), true);
    }

    void finishedOncePerStart_data()
    {
        QTest::addColumn<int>("outcome"); // 0 normal, 1 stopped at a checkpoint, 2 ordinary failure
        QTest::newRow("completes") << 0;
        QTest::newRow("stopped") << 1;
        QTest::newRow("fails") << 2;
    }

    void finishedOncePerStart()
    {
        QFETCH(int, outcome);
        ScriptedOperation op;
        QSignalSpy finished(&op, &AlgorithmOperation::finished);
        bool runningAtFinish = true;
        connect(&op, &AlgorithmOperation::finished, this, [&] { runningAtFinish = op.isRunning(); });
        op.script = [outcome](ScriptedOperation& self) {
            if (outcome == 1) {
                self.stop();
                self.checkpoint();
            }
            if (outcome == 2)
                throw std::invalid_argument("bad");
        };
        bool stopped = false;
        bool failed = false;
        try {
            op.start();
        } catch (const AlgorithmOperationStopped& e) {
            stopped = true;
            QCOMPARE(std::string(e.what()), std::string());
        } catch (const std::invalid_argument&) {
            failed = true;
        }
        QCOMPARE(stopped, outcome == 1);
        QCOMPARE(failed, outcome == 2);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!runningAtFinish);
        QVERIFY(!op.isRunning());
        // The run mutex is free again: wait() returns at once.
        op.wait();
    }

    void stopAndWaitFromAnotherThreadWaitsForTheCheckpoint()
    {
        ScriptedOperation op;
        QSemaphore inside;
        QSemaphore release;
        std::atomic<bool> reachedCheckpoint{false};
        op.script = [&](ScriptedOperation& self) {
            inside.release();
            release.acquire(); // a long stretch without checkpoints
            reachedCheckpoint = true;
            self.checkpoint();
            QFAIL("the checkpoint did not throw after stop");
        };
        std::atomic<bool> stopThrew{false};
        std::thread worker([&] {
            try {
                op.start();
            } catch (const AlgorithmOperationStopped&) {
                stopThrew = true;
            }
        });
        inside.acquire();

        std::atomic<bool> returned{false};
        std::atomic<bool> checkpointSeenAtReturn{false};
        std::thread stopper([&] {
            op.stopAndWait();
            checkpointSeenAtReturn = reachedCheckpoint.load();
            returned = true;
        });
        while (op.isRunning()) // the stop request is in; the wait part is now blocked
            std::this_thread::yield();
        // stopAndWait() cannot return while run() holds the run mutex; only after release.
        QVERIFY(!returned.load());
        release.release();
        stopper.join();
        worker.join();
        QVERIFY(returned.load());
        QVERIFY(checkpointSeenAtReturn.load());
        QVERIFY(stopThrew.load());
    }

    void runnableOnThePool()
    {
        std::atomic<int> calls{0};
        auto* runnable = new Runnable([&] { ++calls; }, false);
        QSignalSpy finished(runnable, &Runnable::finished);
        QVERIFY(runnable->qt_metacast("QRunnable") == static_cast<QRunnable*>(runnable));
        QThreadPool::globalInstance()->start(runnable, 0);
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(calls.load(), 1);
        delete runnable;
    }

    void runnableDestructorWaitsForRun()
    {
        QSemaphore inside;
        QSemaphore release;
        std::atomic<bool> done{false};
        auto* runnable = new Runnable([&] {
            inside.release();
            release.acquire();
            done = true;
        }, false);
        std::thread worker([&] { runnable->run(); });
        inside.acquire();
        std::thread deleter([&] {
            delete runnable;
            QVERIFY(done.load()); // only torn down after the function returned
        });
        release.release();
        deleter.join();
        worker.join();
    }

    void commonException()
    {
        CommonException e(QStringLiteral("Grüße"));
        QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("Grüße"));
        std::unique_ptr<CommonException> copy(e.clone());
        QCOMPARE(copy->message(), e.message());
        QVERIFY_EXCEPTION_THROWN(e.raise(), CommonException);
    }

    void scopeTriggerRunsDuringUnwinding()
    {
        int calls = 0;
        try {
            ScopeDestroyTrigger trigger([&] { ++calls; });
            throw std::runtime_error("x");
        } catch (const std::runtime_error&) {
        }
        QCOMPARE(calls, 1);
    }
};

QTEST_GUILESS_MAIN(tst_AlgorithmOperation)
#include "tst_AlgorithmOperation.moc"
