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

    // A stopAndWait() caller must not get back control while the stopped run still clears its
    // flag or emits finished(): a start() right after it would be cancelled by that late write,
    // and an operation deleted right after it would be written to after its death.
    void stopAndWaitCoversTheRunsEnd()
    {
        ScriptedOperation op;
        QSemaphore inside;
        op.script = [&](ScriptedOperation& self) {
            inside.release();
            for (;;) {
                self.checkpoint();
                std::this_thread::yield();
            }
        };
        QSemaphore waitReturned;
        std::atomic<bool> returnedDuringFinished{false};
        connect(&op, &AlgorithmOperation::finished, [&] { returnedDuringFinished = waitReturned.tryAcquire(1, 100); });
        std::thread worker([&] {
            try {
                op.start();
            } catch (const AlgorithmOperationStopped&) {
            }
        });
        inside.acquire();
        std::thread stopper([&] {
            op.stopAndWait();
            waitReturned.release();
        });
        stopper.join();
        worker.join();
        QVERIFY(!returnedDuringFinished.load());
    }

    // A start() that has not reached the run lock yet when stopAndWait() returns must neither
    // outlive a newer start() nor cancel it when it ends.
    void newerStartSupersedesAPendingOne()
    {
        ScriptedOperation op;
        QSemaphore firstInStarted;
        QSemaphore releaseFirst;
        QSemaphore firstInRun;
        QSemaphore secondInStarted;
        std::atomic<int> startedCalls{0};
        connect(&op, &AlgorithmOperation::started, [&] {
            if (startedCalls++ == 0) { // the first start() pauses before it takes the lock
                firstInStarted.release();
                releaseFirst.acquire();
            } else { // the second one lets the first take the lock before it
                secondInStarted.release();
                firstInRun.acquire();
            }
        });
        std::atomic<int> runs{0};
        op.script = [&](ScriptedOperation& self) {
            if (runs++ == 0)
                firstInRun.release();
            self.checkpoint();
        };
        auto startIn = [&op](std::atomic<bool>& completed) {
            return std::thread([&op, &completed] {
                try {
                    op.start();
                    completed = true;
                } catch (const AlgorithmOperationStopped&) {
                }
            });
        };
        std::atomic<bool> firstCompleted{false};
        std::atomic<bool> secondCompleted{false};
        std::thread first = startIn(firstCompleted);
        firstInStarted.acquire();
        op.stopAndWait(); // nothing holds the lock yet
        std::thread second = startIn(secondCompleted);
        secondInStarted.acquire();
        releaseFirst.release();
        first.join();
        second.join();
        QVERIFY(!firstCompleted.load());
        QVERIFY(secondCompleted.load());
        QVERIFY(!op.isRunning());
    }

    // Once stopAndWait() returns, the run is over: it left through the stop, said finished()
    // exactly once, and nothing of it touches the object any more, so it may be deleted at once
    // (a run still touching it would be a use after free under AddressSanitizer).
    void deleteRightAfterStopAndWait()
    {
        for (int i = 0; i < 200; ++i) {
            auto* op = new ScriptedOperation;
            QSemaphore inside;
            std::atomic<int> finished{0};
            connect(
                op, &AlgorithmOperation::finished, op, [&] { ++finished; }, Qt::DirectConnection);
            op->script = [&](ScriptedOperation& self) {
                inside.release();
                for (;;)
                    self.checkpoint();
            };
            std::atomic<bool> stoppedOut{false};
            std::thread worker([op, &stoppedOut] {
                try {
                    op->start();
                } catch (const AlgorithmOperationStopped&) {
                    stoppedOut = true;
                }
            });
            inside.acquire();
            op->stopAndWait();
            QVERIFY(!op->isRunning());
            QCOMPARE(finished.load(), 1);
            delete op;
            worker.join();
            QVERIFY(stoppedOut.load());
            QCOMPARE(finished.load(), 1);
        }
    }

    // The reset to 0 of a run started on another thread must not reach the object after the run
    // ended and overwrite its final progress.
    void startedResetNeverFollowsTheRun()
    {
        ScriptedOperation op;
        QSignalSpy progress(&op, &AlgorithmOperation::progressChanged);
        op.script = [](ScriptedOperation& self) {
            self.report(0.5);
            self.report(1.0);
        };
        op.report(0.25); // a previous run's value, so the reset is a change
        std::thread worker([&] { op.start(); });
        worker.join();
        QCoreApplication::processEvents(); // anything queued to the operation's thread
        QCOMPARE(op.progress(), 1.0);
        QCOMPARE(progress.count(), 4);
        QCOMPARE(progress.at(1).at(0).toDouble(), 0.0);
        QCOMPARE(progress.last().at(0).toDouble(), 1.0);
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
        auto* runnable = new Runnable(
            [&] {
                inside.release();
                release.acquire();
                done = true;
            },
            false);
        std::thread worker([&] { runnable->run(); });
        inside.acquire();
        std::atomic<bool> doneAtDelete{false};
        std::thread deleter([&] {
            delete runnable;
            doneAtDelete = done.load();
        });
        release.release();
        deleter.join();
        worker.join();
        QVERIFY(doneAtDelete.load()); // only torn down after the function returned
    }

    void runnableDestructorWaitsForFinished()
    {
        auto* runnable = new Runnable([] {}, false);
        QSemaphore inFinished;
        QSemaphore releaseFinished;
        QSemaphore deleted;
        // No context object: the handler runs on the emitting thread, inside run().
        connect(runnable, &Runnable::finished, [&] {
            inFinished.release();
            releaseFinished.acquire();
        });
        std::thread worker([&] { runnable->run(); });
        inFinished.acquire();
        std::thread deleter([&] {
            delete runnable;
            deleted.release();
        });
        // While finished() is being delivered the object must stay alive; a deletion that got
        // through now would free it under the emission.
        const bool deletedDuringEmission = deleted.tryAcquire(1, 100);
        releaseFinished.release();
        deleter.join();
        worker.join();
        QVERIFY(!deletedDuringEmission);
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
