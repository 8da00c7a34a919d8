/*
 * Tests the behaviour of nodeweft::Node: port lists found by reflection over a subclass's signals
 * and slots, the base description, which edges canConnect accepts, how isConnected matches port
 * texts, repeated addEdge, and the progress protocol. BareNode exposes the base protocol through a
 * processEvents without CommonNode's throttle. HostEnd connects to the pointer-carrying signals by
 * signature text, as a host does. attach and detach from PortNodes.h wire both ends of an edge the
 * way the host does.
 */
#include "PortNodes.h"

#include "nodegraph/Node.h"

#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

#include <limits>

using nodeweft::Edge;
using nodeweft::Node;

// The base's progress protocol without the common node's throttle in the way.
class BareNode : public Node
{
    Q_OBJECT
public:
    // Goes on only while a computation runs and the node is enabled; it never throws, and the
    // argument is ignored.
    bool processEvents(bool) override { return isRunning() && !isDisabled(); }
};

// Receives the node's pointer-carrying signals the way a host does: by signature text.
class HostEnd : public QObject
{
    Q_OBJECT
public:
    // The last pointers received by the slots, null until a queued call lands.
    QWidget* shown = nullptr;
    Node* refreshed = nullptr;

public slots:
    void onShow(QWidget* widget) { shown = widget; }
    void onRefresh(nodeweft::Node* node) { refreshed = node; }
};

class tst_Node : public QObject
{
    Q_OBJECT
private slots:
    void portsByReflection();
    void baseDescription();
    void canConnect_data();
    void canConnect();
    void oneEdgePerInput();
    void isConnectedIgnoresBlanks_data();
    void isConnectedIgnoresBlanks();
    void addingAnEdgeTwiceKeepsOneEntry();
    void progressProtocol();
    void pointerSignalsQueueByName();
};

// Inputs are the slots and outputs the signals PortNode declares, in declaration order and with
// inputSecond's const reference normalised away; Node's own slots and signals are not listed.
void tst_Node::portsByReflection()
{
    PortNode node;
    QCOMPARE(node.inputs(), (QVector<QString>{QStringLiteral("1input(Matrix)"), QStringLiteral("1inputSecond(Matrix)"),
                                              QStringLiteral("1inputModel(MathModel2D)")}));
    QCOMPARE(node.outputs(),
             (QVector<QString>{QStringLiteral("2output(Matrix)"), QStringLiteral("2outputModel(MathModel2D)")}));
    // PortNode derives from CommonNode, which derives from nodeweft::Node.
    QCOMPARE(node.metaObject()->superClass()->superClass()->className(), "nodeweft::Node");
}

void tst_Node::baseDescription()
{
    // With one input and nothing else there is one description holding that input, every other
    // field is empty, base progress reads 1.0 and process() returns false.
    InputOnlyNode node;
    const QVector<NodeDescription> descriptions = node.descriptions();
    QCOMPARE(descriptions.size(), 1);
    const NodeDescription& description = descriptions.first();
    QCOMPARE(description.inputs, QVector<QString>{QStringLiteral("1input(Matrix)")});
    QVERIFY(description.outputs.isEmpty());
    QVERIFY(description.inputInfo.isEmpty());
    QVERIFY(description.outputInfo.isEmpty());
    QVERIFY(description.properties.isEmpty());
    QCOMPARE(node.progress(), 1.0);
    QVERIFY(!node.process());
}

// Who is asked: the edge's sink unless askSource.
void tst_Node::canConnect_data()
{
    QTest::addColumn<bool>("selfEdge");
    QTest::addColumn<QString>("sourceSignal");
    QTest::addColumn<QString>("sinkSlot");
    QTest::addColumn<bool>("askSource");
    QTest::addColumn<bool>("expected");

    const QString output = QStringLiteral("2output(Matrix)");
    // The sink refuses an edge to itself, even between matching ports, and refuses a slot that is
    // not an input or is not declared; the source end accepts any texts.
    QTest::newRow("free input") << false << output << QStringLiteral("1input(Matrix)") << false << true;
    QTest::newRow("self edge between matching ports")
        << true << output << QStringLiteral("1input(Matrix)") << false << false;
    QTest::newRow("self edge asked at the source end")
        << true << output << QStringLiteral("1input(Matrix)") << true << false;
    QTest::newRow("slot that is no input") << false << output << QStringLiteral("1process()") << false << false;
    QTest::newRow("undeclared slot") << false << output << QStringLiteral("1inputMissing(Matrix)") << false << false;
    QTest::newRow("source end accepts any signature")
        << false << QStringLiteral("2nothingLikeThis(int)") << QStringLiteral("1nowhere()") << true << true;
}

void tst_Node::canConnect()
{
    QFETCH(bool, selfEdge);
    QFETCH(QString, sourceSignal);
    QFETCH(QString, sinkSlot);
    QFETCH(bool, askSource);
    QFETCH(bool, expected);

    PortNode source;
    PortNode sink;
    // In self-edge rows source is also the sink, so both ends are the same node.
    Node* sinkNode = selfEdge ? static_cast<Node*>(&source) : &sink;
    Edge edge(&source, sourceSignal, sinkNode, sinkSlot);
    Node* asked = askSource ? static_cast<Node*>(&source) : sinkNode;
    QCOMPARE(asked->canConnect(&edge), expected);
}

void tst_Node::oneEdgePerInput()
{
    PortNode first;
    PortNode second;
    PortNode sink;
    // taken and rival compete for the same input, while elsewhere uses the second input.
    Edge taken(&first, QStringLiteral("2output(Matrix)"), &sink, QStringLiteral("1input(Matrix)"));
    Edge rival(&second, QStringLiteral("2output(Matrix)"), &sink, QStringLiteral("1input(Matrix)"));
    Edge elsewhere(&second, QStringLiteral("2output(Matrix)"), &sink, QStringLiteral("1inputSecond(Matrix)"));

    QVERIFY(sink.canConnect(&taken));
    attach(taken);
    // Once taken is attached its input is occupied: rival is refused, while the other input stays
    // free.
    QVERIFY(!sink.canConnect(&rival));
    QVERIFY(sink.canConnect(&elsewhere));
    QVERIFY(second.canConnect(&rival)); // the source end never objects

    // Detaching frees the input for rival, and after rival is attached, taken becomes the one
    // refused.
    detach(taken);
    QVERIFY(sink.canConnect(&rival));
    attach(rival);
    QVERIFY(!sink.canConnect(&taken));
}

void tst_Node::isConnectedIgnoresBlanks_data()
{
    QTest::addColumn<bool>("askSource");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("expected");

    // Ports match after normalisation, so blanks and a const reference are ignored; an input text
    // matches only at the sink and an output text only at the source.
    QTest::newRow("exact input") << false << QStringLiteral("1input(Matrix)") << true;
    QTest::newRow("blanks in the input") << false << QStringLiteral("1input( Matrix )") << true;
    QTest::newRow("const reference input") << false << QStringLiteral("1input(const Matrix &)") << true;
    QTest::newRow("blanks in the output") << true << QStringLiteral("2output (Matrix )") << true;
    QTest::newRow("other input") << false << QStringLiteral("1inputSecond(Matrix)") << false;
    QTest::newRow("input text asked at the source") << true << QStringLiteral("1input(Matrix)") << false;
    QTest::newRow("output text asked at the sink") << false << QStringLiteral("2output(Matrix)") << false;
}

void tst_Node::isConnectedIgnoresBlanks()
{
    QFETCH(bool, askSource);
    QFETCH(QString, port);
    QFETCH(bool, expected);

    PortNode source;
    PortNode sink;
    // The host may hand over port texts with blanks; the edge keeps them normalised.
    Edge edge(&source, QStringLiteral("2output( Matrix)"), &sink, QStringLiteral("1input(Matrix )"));
    QCOMPARE(edge.sourceSignal(), QStringLiteral("2output(Matrix)"));
    QCOMPARE(edge.sinkSlot(), QStringLiteral("1input(Matrix)"));
    attach(edge);

    // Each node answers only for its own end of the edge.
    QCOMPARE((askSource ? source : sink).isConnected(port), expected);
}

void tst_Node::addingAnEdgeTwiceKeepsOneEntry()
{
    PortNode source;
    PortNode sink;
    Edge edge(&source, QStringLiteral("2output(Matrix)"), &sink, QStringLiteral("1input(Matrix)"));
    // The second addEdge is absorbed, leaving one private catcher, so a single removeEdge clears
    // the input completely.
    sink.addEdge(&edge);
    sink.addEdge(&edge);
    QCOMPARE(sink.matrixCatcher().privateCatcherCount(), 1);

    sink.removeEdge(&edge);
    QVERIFY(!sink.isConnected(QStringLiteral("1input(Matrix)")));
    QVERIFY(sink.canConnect(&edge));
    QCOMPARE(sink.matrixCatcher().privateCatcherCount(), 0);
}

void tst_Node::progressProtocol()
{
    BareNode node;
    QSignalSpy progress(&node, &Node::progressChanged);

    node.computationStarted();
    node.computationStarted(); // already at 0.0: still announced
    QCOMPARE(progress.size(), 2);
    QCOMPARE(progress.at(1).at(0).toDouble(), 0.0);
    // Running and enabled, so the bare checkpoint goes on.
    QVERIFY(node.processEvents(true));

    node.setComputationProgress(0.00005); // inside the dead band
    // NaN is ignored as well: nothing is announced and progress stays 0.0.
    node.setComputationProgress(std::numeric_limits<double>::quiet_NaN());
    QCOMPARE(progress.size(), 2);
    QCOMPARE(node.progress(), 0.0);

    node.setComputationProgress(0.5);
    QCOMPARE(progress.size(), 3);
    QCOMPARE(node.progress(), 0.5);
    QVERIFY(node.processEvents(true));

    // disable() stops the checkpoint without ending the computation, and enable() brings it back.
    node.disable();
    QVERIFY(!node.processEvents(true));
    node.enable();
    QVERIFY(node.processEvents(true));

    // 1.0 is announced and ends the computation, so the checkpoint stops.
    node.setComputationProgress(1.0);
    QCOMPARE(progress.size(), 4);
    QVERIFY(!node.processEvents(true));

    // A final 1.0 just after a report inside the dead band still lands and ends the computation;
    // a second 1.0 is not announced again.
    node.computationStarted();
    node.setComputationProgress(0.99995);
    // Clearing the spy means the next count covers only the final 1.0.
    progress.clear();
    node.setComputationProgress(1.0);
    QCOMPARE(progress.size(), 1);
    QCOMPARE(node.progress(), 1.0);
    QVERIFY(!node.processEvents(true));
    node.setComputationProgress(1.0);
    QCOMPARE(progress.size(), 1);

    node.computationStarted();
    // stopComputation ends the running computation, so the checkpoint stops.
    node.stopComputation();
    QVERIFY(!node.processEvents(true));
}

// Queued calls carry copies of the arguments, so this checks that the QWidget* and Node* values
// arrive intact once processEvents runs.
void tst_Node::pointerSignalsQueueByName()
{
    PortNode node;
    QWidget window;
    HostEnd host;
    QVERIFY(QObject::connect(&node, SIGNAL(show(QWidget*)), &host, SLOT(onShow(QWidget*)), Qt::QueuedConnection));
    // The signal is named with Node* while the slot spells out nodeweft::Node*, and the connect
    // still succeeds.
    QVERIFY(QObject::connect(&node, SIGNAL(refreshRequest(Node*)), &host, SLOT(onRefresh(nodeweft::Node*)),
                             Qt::QueuedConnection));

    emit node.show(&window);
    emit node.refreshRequest(&node);
    QCoreApplication::processEvents();
    QCOMPARE(host.shown, &window);
    QCOMPARE(host.refreshed, static_cast<Node*>(&node));
}

QTEST_MAIN(tst_Node)
#include "moc_PortNodes.cpp"
#include "tst_Node.moc"
