/*
 * Tests how a node's per-type catchers record the values that arrive over edges. attach() gives
 * the sink a private catcher in the catcher of the edge's value type, either matrixCatcher() or
 * mathModel2DCatcher(), and that catcher keys the value by the sink slot text. The cases follow a
 * value from an emitted signal into that catcher, including emissions from pool threads and
 * seeding from the source's last recorded value. They also check what detach() and deleting a node
 * leave behind. A node records its own outputs only after computationStarted(), and pending
 * private catchers are destroyed by flushing DeferredDelete events.
 */
#include "PortNodes.h"

#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

using nodeweft::Edge;

namespace {
// Port texts use the form Qt's SIGNAL and SLOT macros produce, a 2 before signals and a 1 before
// slots, and catchers key their entries by these texts.
const QString output = QStringLiteral("2output(Matrix)");
const QString outputModel = QStringLiteral("2outputModel(MathModel2D)");
const QString input = QStringLiteral("1input(Matrix)");
// Written without the const reference of inputSecond's declaration, because the port is expected
// under its normalised text.
const QString inputSecond = QStringLiteral("1inputSecond(Matrix)");
const QString inputModel = QStringLiteral("1inputModel(MathModel2D)");
} // namespace

class tst_CatcherCore : public QObject
{
    Q_OBJECT
private slots:
    void edgeFeedsItsFamilyOnly_data();
    void edgeFeedsItsFamilyOnly();
    void valueFromPoolThreadArrivesQueued();
    void seededFromSourcesLastValue_data();
    void seededFromSourcesLastValue();
    void sourceEndKeepsNothing();
    void removalLeavesNullInBothFamilies();
    void ownSignalsRecordedAfterFirstStart();
    void twoSourcesWithOneSignalIntoTwoInputs();
    void nodeDestroyedBeforeDeferredDeletion_data();
    void nodeDestroyedBeforeDeferredDeletion();
};

// One row per value type; carriesMatrix says which family should receive the private catcher and
// the value.
void tst_CatcherCore::edgeFeedsItsFamilyOnly_data()
{
    QTest::addColumn<QString>("sourceSignal");
    QTest::addColumn<QString>("sinkSlot");
    QTest::addColumn<bool>("carriesMatrix");

    QTest::newRow("Matrix edge") << output << input << true;
    QTest::newRow("MathModel2D edge") << outputModel << inputModel << false;
}

void tst_CatcherCore::edgeFeedsItsFamilyOnly()
{
    QFETCH(QString, sourceSignal);
    QFETCH(QString, sinkSlot);
    QFETCH(bool, carriesMatrix);

    PortNode source;
    PortNode sink;
    // The edge's type picks the family: attach leaves exactly one private catcher in the matching
    // catcher and none in the other.
    Edge edge(&source, sourceSignal, &sink, sinkSlot);
    attach(edge);
    QCOMPARE(sink.matrixCatcher().privateCatcherCount(), carriesMatrix ? 1 : 0);
    QCOMPARE(sink.mathModel2DCatcher().privateCatcherCount(), carriesMatrix ? 0 : 1);

    const Matrix dataset = Matrix::create(2, 3);
    const MathModel2D model = MathModel2D::create();
    // Both signals fire in every row, so the negative check shows that the unmatched value did not
    // reach the other family under the same slot text.
    emit source.output(dataset);
    emit source.outputModel(model);

    if (carriesMatrix) {
        QCOMPARE(sink.matrixCatcher().value(sinkSlot), dataset);
        QVERIFY(!sink.mathModel2DCatcher().contains(sinkSlot));
    } else {
        QCOMPARE(sink.mathModel2DCatcher().value(sinkSlot), model);
        QVERIFY(!sink.matrixCatcher().contains(sinkSlot));
    }
}

// A value emitted on a pool thread must reach the sink through a queued call, so triggered fires
// on the test's own thread.
void tst_CatcherCore::valueFromPoolThreadArrivesQueued()
{
    PortNode source;
    PortNode sink;
    Edge edge(&source, output, &sink, input);
    attach(edge);
    MatrixPrivateCatcher* privateCatcher = sink.matrixCatcher().privateCatcher(&edge);
    QVERIFY(privateCatcher);
    QThread* deliveredOn = nullptr;
    // A DirectConnection runs the lambda on whichever thread emits triggered, so deliveredOn
    // records the actual delivery thread.
    connect(
        privateCatcher, &MatrixPrivateCatcher::triggered, this, [&] { deliveredOn = QThread::currentThread(); },
        Qt::DirectConnection);
    QSignalSpy triggered(privateCatcher, &MatrixPrivateCatcher::triggered);

    const Matrix dataset = Matrix::create(4, 1);
    // dataset is copied into the task but source is captured by reference; waitForDone at the end
    // keeps source alive until the task has finished.
    QThreadPool::globalInstance()->start([&source, dataset] { emit source.output(dataset); });

    // wait() spins the event loop, which is what lets the queued call run; the 10 s limit bounds a
    // delivery that never comes.
    QVERIFY(triggered.wait(10000));
    QCOMPARE(deliveredOn, QThread::currentThread());
    QCOMPARE(sink.matrixCatcher().value(input), dataset);
    QThreadPool::globalInstance()->waitForDone();
}

void tst_CatcherCore::seededFromSourcesLastValue_data()
{
    QTest::addColumn<bool>("emittedBefore");
    QTest::newRow("source emitted before") << true;
    QTest::newRow("source silent") << false;
}

// When an edge is attached, the sink's input is seeded with whatever the source last recorded for
// that output, or with a default Matrix if it recorded nothing.
void tst_CatcherCore::seededFromSourcesLastValue()
{
    QFETCH(bool, emittedBefore);

    PortNode source;
    PortNode sink;
    const Matrix dataset = Matrix::create(1, 1);
    // computationStarted() comes first because a node records its own outputs only once started;
    // without it the emission would leave the source's catcher empty.
    if (emittedBefore) {
        source.computationStarted();
        emit source.output(dataset);
    }
    QCOMPARE(source.matrixCatcher().contains(output), emittedBefore);

    Edge edge(&source, output, &sink, input);
    attach(edge);

    QVERIFY(sink.matrixCatcher().contains(input));
    QCOMPARE(sink.matrixCatcher().value(input), emittedBefore ? dataset : Matrix());
    // Looking the value up leaves an entry at the source, null when it had none.
    QVERIFY(source.matrixCatcher().contains(output));
    QCOMPARE(source.matrixCatcher().value(output).isNull(), !emittedBefore);
}

// Only the sink end of an edge gains anything: addEdge at the source creates no private catcher
// and no value in either family, and removeEdge there leaves nothing behind.
void tst_CatcherCore::sourceEndKeepsNothing()
{
    PortNode source;
    PortNode sink;
    Edge edge(&source, output, &sink, input);
    source.addEdge(&edge);
    QCOMPARE(source.matrixCatcher().privateCatcherCount(), 0);
    QVERIFY(source.matrixCatcher().values().isEmpty());
    QVERIFY(source.mathModel2DCatcher().values().isEmpty());

    source.removeEdge(&edge);
    QVERIFY(source.matrixCatcher().values().isEmpty());
}

// After detach the sink keeps a null entry for the slot in both families, and the private catcher
// stops feeding at once even though its object survives until deferred deletion.
void tst_CatcherCore::removalLeavesNullInBothFamilies()
{
    PortNode source;
    PortNode sink;
    Edge edge(&source, output, &sink, input);
    attach(edge);
    emit source.output(Matrix::create(1, 1));
    QVERIFY(!sink.matrixCatcher().value(input).isNull());
    // A QPointer follows the private catcher so the test can see the moment deferred deletion
    // destroys it.
    QPointer<MatrixPrivateCatcher> privateCatcher = sink.matrixCatcher().privateCatcher(&edge);

    detach(edge);
    QCOMPARE(sink.matrixCatcher().privateCatcherCount(), 0);
    QVERIFY(sink.matrixCatcher().contains(input));
    QVERIFY(sink.matrixCatcher().value(input).isNull());
    QVERIFY(sink.mathModel2DCatcher().contains(input));
    QVERIFY(sink.mathModel2DCatcher().value(input).isNull());

    // Cut off at once: what the source emits before the deferred deletion stays out.
    emit source.output(Matrix::create(1, 1));
    QVERIFY(sink.matrixCatcher().value(input).isNull());
    QVERIFY(privateCatcher);
    // Flushing DeferredDelete events runs the pending deletion; only then does the QPointer turn
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!privateCatcher);
}

void tst_CatcherCore::ownSignalsRecordedAfterFirstStart()
{
    PortNode node;
    // Before the first computationStarted() the node's own emissions are not recorded in either
    // family.
    emit node.output(Matrix::create(1, 1));
    emit node.outputModel(MathModel2D::create());
    QVERIFY(!node.matrixCatcher().contains(output));
    QVERIFY(!node.mathModel2DCatcher().contains(outputModel));

    node.computationStarted();
    node.setComputationProgress(1.0);
    node.computationStarted(); // connects only once
    const Matrix dataset = Matrix::create(1, 1);
    const MathModel2D model = MathModel2D::create();
    emit node.output(dataset);
    emit node.outputModel(model);
    QCOMPARE(node.matrixCatcher().value(output), dataset);
    QCOMPARE(node.mathModel2DCatcher().value(outputModel), model);
    // A single entry: outputModel's value went only to the MathModel2D catcher.
    QCOMPARE(node.matrixCatcher().values().size(), 1);

    // From a computation's thread the value is recorded once the GUI thread takes the call.
    const Matrix fromPool = Matrix::create(2, 2);
    QThreadPool::globalInstance()->start([&node, fromPool] { emit node.output(fromPool); });
    // waitForDone returns after the emission has run, yet the old value remains; the recording
    // call is queued to this thread and lands only in processEvents.
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(node.matrixCatcher().value(output), dataset);
    QCoreApplication::processEvents();
    QCOMPARE(node.matrixCatcher().value(output), fromPool);
}

void tst_CatcherCore::twoSourcesWithOneSignalIntoTwoInputs()
{
    PortNode first;
    PortNode second;
    PortNode sink;
    Edge firstEdge(&first, output, &sink, input);
    // The second edge names inputSecond by its normalised text, which matches the slot declared
    // with const Matrix&.
    Edge secondEdge(&second, output, &sink, inputSecond);
    attach(firstEdge);
    attach(secondEdge);
    // Both edges carry the same signal name, but each gets its own private catcher, so values stay
    // apart by sink slot.
    QCOMPARE(sink.matrixCatcher().privateCatcherCount(), 2);

    const Matrix a = Matrix::create(1, 1);
    const Matrix b = Matrix::create(1, 1);
    emit first.output(a);
    emit second.output(b);
    QCOMPARE(sink.matrixCatcher().value(input), a);
    QCOMPARE(sink.matrixCatcher().value(inputSecond), b);

    // Removing one edge must leave the other's catcher in place and the removed one silent.
    detach(firstEdge);
    QCOMPARE(sink.matrixCatcher().privateCatcherCount(), 1);
    QVERIFY(sink.matrixCatcher().privateCatcher(&secondEdge));
    const Matrix c = Matrix::create(1, 1);
    emit first.output(c);
    emit second.output(c);
    // The detached input shows null, so a's old value is gone too, not just c kept out.
    QVERIFY(sink.matrixCatcher().value(input).isNull());
    QCOMPARE(sink.matrixCatcher().value(inputSecond), c);
}

void tst_CatcherCore::nodeDestroyedBeforeDeferredDeletion_data()
{
    QTest::addColumn<bool>("removeFirst");
    QTest::newRow("edge removed, deletion pending") << true;
    QTest::newRow("edge still attached") << false;
}

// Under AddressSanitizer an emission reaching a catcher of the destroyed node fails the run.
void tst_CatcherCore::nodeDestroyedBeforeDeferredDeletion()
{
    QFETCH(bool, removeFirst);

    PortNode source;
    // The sink lives on the heap so it can be deleted while the edge that still names it stays on
    // the stack.
    auto* sink = new PortNode;
    Edge edge(&source, output, sink, input);
    attach(edge);
    QPointer<MatrixPrivateCatcher> privateCatcher = sink->matrixCatcher().privateCatcher(&edge);
    // In one row detach has already scheduled the private catcher's deferred deletion; in the
    // other the edge is still attached when the node dies.
    if (removeFirst)
        detach(edge);

    delete sink;
    // In both rows, deleting the sink destroys its private catcher at once, ahead of any pending
    // deferred deletion.
    QVERIFY(!privateCatcher);
    // Emitting after the sink is gone, then flushing deferred deletions, must touch nothing that
    // belonged to the destroyed node.
    emit source.output(Matrix::create(1, 1));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(tst_CatcherCore)
#include "moc_PortNodes.cpp"
#include "tst_CatcherCore.moc"
