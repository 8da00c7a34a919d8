/*
 * Tests CommonNode's checkpoint, its progress throttle, its static record builders and
 * fillComboBox. processEvents either says whether to go on or throws an abort, which runAbortable
 * catches and reports. The throttle reads an injected tick source, so the throttle cases set
 * fakeNow, install fakeTicks with setTickSource, and advance fakeNow before each report. A last
 * case checks that CommonNode's meta-object declares nothing itself, yet its overrides are still
 * reached when Node's slots are called by name. PortNode from PortNodes.h supplies a concrete
 * node.
 */
#include "PortNodes.h"

#include "tests/support/TestDatasets.h"

#include <QComboBox>
#include <QDateTime>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {
// The clock behind the throttle in these tests, in ticks of 100 ns.
qint64 fakeNow = 0;
// A free function, so its address can be handed to setTickSource; it returns whatever the current
// row has put in fakeNow.
qint64 fakeTicks()
{
    return fakeNow;
}
// At 100 ns per tick, 1 ms is 10,000 ticks; 60 ms, for example, is 600,000.
constexpr qint64 ticksPerMs = 10000;
} // namespace

class tst_CommonNode : public QObject
{
    Q_OBJECT
private slots:
    void checkpoint_data();
    void checkpoint();
    void abortIsFreedByItsCatcher();
    void throttle_data();
    void throttle();
    void systemClockTicksAre100ns();
    void propertyRecords();
    void fillComboBox_data();
    void fillComboBox();
    void metaObjectAddsNothing();
};

// Stop when processEvents returned false, GoOn when it returned true, Aborted when runAbortable
// reported a caught abort.
enum class Outcome { Stop, GoOn, Aborted };

// In these rows an idle or disabled node stops the computation, returning false when nothrow is
// set and throwing otherwise; a running, enabled node goes on, and enable() restores that after
// disable().
void tst_CommonNode::checkpoint_data()
{
    QTest::addColumn<bool>("start");
    QTest::addColumn<bool>("disable");
    QTest::addColumn<bool>("reenable");
    QTest::addColumn<bool>("nothrow");
    QTest::addColumn<int>("outcome");

    QTest::newRow("idle, quiet") << false << false << false << true << int(Outcome::Stop);
    QTest::newRow("idle, throwing") << false << false << false << false << int(Outcome::Aborted);
    QTest::newRow("running") << true << false << false << false << int(Outcome::GoOn);
    QTest::newRow("running but disabled") << true << true << false << false << int(Outcome::Aborted);
    QTest::newRow("running, disabled, quiet") << true << true << false << true << int(Outcome::Stop);
    QTest::newRow("running and enabled again") << true << true << true << false << int(Outcome::GoOn);
}

void tst_CommonNode::checkpoint()
{
    QFETCH(bool, start);
    QFETCH(bool, disable);
    QFETCH(bool, reenable);
    QFETCH(bool, nothrow);
    QFETCH(int, outcome);

    PortNode node;
    if (start)
        node.computationStarted();
    if (disable)
        node.disable();
    if (reenable)
        node.enable();

    bool result = false;
    // runAbortable returns false when an abort was thrown, so completed is tested before result,
    // which keeps its initial false in that case.
    const bool completed = CommonNode::runAbortable([&] { result = node.processEvents(nothrow); });
    const Outcome actual = !completed ? Outcome::Aborted : result ? Outcome::GoOn : Outcome::Stop;
    QCOMPARE(int(actual), outcome);
}

// Run under LeakSanitizer: every abort thrown here must be freed.
void tst_CommonNode::abortIsFreedByItsCatcher()
{
    PortNode node;
    // An idle node's checkpoint throws under its default argument, so the QFAIL after it must
    // never run.
    QVERIFY(!CommonNode::runAbortable([&] {
        node.processEvents();
        QFAIL("the checkpoint of an idle node went on");
    }));

    // Only aborts are swallowed.
    bool passedThrough = false;
    try {
        // Exceptions other than aborts pass through runAbortable unchanged and reach this catch.
        CommonNode::runAbortable([] { throw std::runtime_error("broken"); });
    } catch (const std::runtime_error&) {
        passedThrough = true;
    }
    QVERIFY(passedThrough);
    // A call that finishes normally makes runAbortable return true.
    QVERIFY(CommonNode::runAbortable([] {}));

    // A catch site without the helper owns the pointer as well.
    try {
        node.processEvents(false);
        QFAIL("no abort thrown");
    } catch (ComputationAborted* aborted) {
        std::unique_ptr<ComputationAborted> owned(aborted);
        QVERIFY(owned);
    }
}

// Each report is made `afterMs` after the previous one (the first after the computation start,
// which comes 1 ms after construction).
void tst_CommonNode::throttle_data()
{
    QTest::addColumn<QVector<qint64>>("afterMs");
    QTest::addColumn<QVector<double>>("reports");
    QTest::addColumn<QVector<double>>("announced");
    QTest::addColumn<bool>("runningAfter");

    // The 0.3 comes 61 ms after construction and is announced; 0.31 comes 1 ms later, inside the
    // 50 ms window, and is dropped.
    QTest::newRow("second report within 50 ms dropped")
        << QVector<qint64>{60, 1} << QVector<double>{0.3, 0.31} << QVector<double>{0.3} << true;
    // The window is inclusive: 50 ms after the last announced report still drops, while 51 ms
    // passes in the next row.
    QTest::newRow("exactly 50 ms later still dropped")
        << QVector<qint64>{60, 50} << QVector<double>{0.3, 0.31} << QVector<double>{0.3} << true;
    QTest::newRow("51 ms later passes") << QVector<qint64>{60, 51} << QVector<double>{0.3, 0.31}
                                        << QVector<double>{0.3, 0.31} << true;
    // 1.0 is announced even 1 ms after a dropped report, and it ends the computation, so the
    // checkpoint then stops.
    QTest::newRow("dropped, then 1.0 ends the computation")
        << QVector<qint64>{60, 1, 1} << QVector<double>{0.3, 0.31, 1.0} << QVector<double>{0.3, 1.0} << false;
    QTest::newRow("0.0 passes 1 ms after an accepted report")
        << QVector<qint64>{60, 1} << QVector<double>{0.3, 0.0} << QVector<double>{0.3, 0.0} << true;
    // The only report comes 2 ms after construction, so nothing is announced.
    QTest::newRow("first report too soon after construction")
        << QVector<qint64>{1} << QVector<double>{0.5} << QVector<double>{} << true;
    // Going back 1000 ms gives a negative interval, and the report is still announced rather than
    // held back.
    QTest::newRow("clock set back does not silence reports")
        << QVector<qint64>{60, -1000} << QVector<double>{0.3, 0.31} << QVector<double>{0.3, 0.31} << true;
}

void tst_CommonNode::throttle()
{
    QFETCH(QVector<qint64>, afterMs);
    QFETCH(QVector<double>, reports);
    QFETCH(QVector<double>, announced);
    QFETCH(bool, runningAfter);

    // fakeNow is set before the node is built and the tick source installed, then advanced 1 ms
    // before computationStarted, which matches the timeline described above.
    fakeNow = 1000 * ticksPerMs;
    PortNode node;
    node.setTickSource(&fakeTicks);
    fakeNow += ticksPerMs;
    node.computationStarted();
    // The spy is created after computationStarted, so whatever that call announces is not among
    // the recorded values.
    QSignalSpy progress(&node, &nodeweft::Node::progressChanged);

    for (int i = 0; i < reports.size(); ++i) {
        fakeNow += afterMs.at(i) * ticksPerMs;
        node.setComputationProgress(reports.at(i));
    }

    QVector<double> actual;
    for (const QList<QVariant>& emission : qAsConst(progress))
        actual.append(emission.at(0).toDouble());
    QCOMPARE(actual, announced);
    // processEvents(true) tells whether the computation still runs; in these rows only an
    // announced 1.0 ends it.
    QCOMPARE(node.processEvents(true), runningAfter);
}

void tst_CommonNode::systemClockTicksAre100ns()
{
    const qint64 ticks = CommonNode::systemTicks();
    const qint64 expected = QDateTime::currentMSecsSinceEpoch() * ticksPerMs;
    // systemTicks counts 100 ns ticks since the Unix epoch; the check allows a minute of
    // difference from the wall clock.
    QVERIFY2(qAbs(ticks - expected) < 60 * 1000 * ticksPerMs, QByteArray::number(ticks - expected));
}

void tst_CommonNode::propertyRecords()
{
    QCOMPARE(CommonNode::portInfo(QStringLiteral("Dataset"), QStringLiteral("Rows to map")),
             (QVariantMap{{"name", "Dataset"}, {"description", "Rows to map"}}));

    // shownProperty adds a placeholder key only when the hint is non-empty, so there are three
    // keys bare and four with a hint.
    const QVariantMap bare = CommonNode::shownProperty("xScale", "X scale", 2.5, QString());
    QCOMPARE(bare, (QVariantMap{{"name", "xScale"}, {"title", "X scale"}, {"value", 2.5}}));
    const QVariantMap hinted = CommonNode::shownProperty("title", "Title", QString(), "Map title");
    QCOMPARE(hinted.value("placeholder"), QVariant("Map title"));
    QCOMPARE(hinted.size(), 4);

    const QVariantMap hidden = CommonNode::hiddenProperty("smooth", "true");
    // hiddenProperty keeps the value exactly as given, here text, and adds visible as a real
    // boolean false.
    QCOMPARE(hidden.keys(), (QStringList{"name", "value", "visible"}));
    QCOMPARE(hidden.value("value"), QVariant("true"));
    // A text "false" would compare equal to the boolean; the host reads the type.
    QCOMPARE(hidden.value("visible").userType(), int(QMetaType::Bool));
    QCOMPARE(hidden.value("visible").toBool(), false);
}

// The box starts with Z, B, C and D. fillComboBox replaces them with the dataset's column names
// followed by the extras, keeps the current text if it is still listed, and otherwise selects the
// first item.
void tst_CommonNode::fillComboBox_data()
{
    QTest::addColumn<bool>("hasDataset");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("blockedBefore");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("after");

    QTest::newRow("chosen column kept") << true << QStringList{"C"} << "B" << false << QStringList{"A", "B", "C"}
                                        << "B";
    QTest::newRow("chosen extra kept") << true << QStringList{"C"} << "C" << false << QStringList{"A", "B", "C"} << "C";
    QTest::newRow("vanished choice falls to the first item")
        << true << QStringList{} << "Z" << false << QStringList{"A", "B"} << "A";
    QTest::newRow("blocked box ends unblocked") << true << QStringList{} << "B" << true << QStringList{"A", "B"} << "B";
    // With a null Matrix only the extras are listed, and the chosen D survives.
    QTest::newRow("no dataset lists the extras")
        << false << QStringList{"C", "D"} << "D" << false << QStringList{"C", "D"} << "D";
}

void tst_CommonNode::fillComboBox()
{
    QFETCH(bool, hasDataset);
    QFETCH(QStringList, extra);
    QFETCH(QString, before);
    QFETCH(bool, blockedBefore);
    QFETCH(QStringList, items);
    QFETCH(QString, after);

    const Matrix dataset = hasDataset ? TestDatasets::make({"A", "B"}, {{1, 2}, {3, 4}}) : Matrix();
    QComboBox box;
    box.addItems({"Z", "B", "C", "D"});
    box.setCurrentText(before);
    // Blocking signals beforehand checks that fillComboBox leaves them unblocked even when they
    // were blocked on entry.
    box.blockSignals(blockedBefore);
    // The spies are created after setup, and the refill must emit neither change signal, even when
    // the selection falls back to the first item.
    QSignalSpy textChanged(&box, &QComboBox::currentTextChanged);
    QSignalSpy indexChanged(&box, QOverload<int>::of(&QComboBox::currentIndexChanged));

    CommonNode::fillComboBox(&box, dataset, extra.toVector());

    QStringList actual;
    for (int i = 0; i < box.count(); ++i)
        actual.append(box.itemText(i));
    QCOMPARE(actual, items);
    QCOMPARE(box.currentText(), after);
    QCOMPARE(textChanged.size(), 0);
    QCOMPARE(indexChanged.size(), 0);
    QVERIFY(!box.signalsBlocked());
}

// The host sees CommonNode's overrides only through Node's methods: it declares none itself.
void tst_CommonNode::metaObjectAddsNothing()
{
    const QMetaObject& meta = CommonNode::staticMetaObject;
    QCOMPARE(meta.className(), "CommonNode");
    QCOMPARE(meta.superClass(), &nodeweft::Node::staticMetaObject);
    // CommonNode declares no methods or properties of its own: the counts past its offsets are
    // zero.
    QCOMPARE(meta.methodCount() - meta.methodOffset(), 0);
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), 0);

    // Invoked by name, Node's slots still reach the overrides.
    PortNode node;
    bool goOn = true;
    // Called by name through Node's slot, an idle node's processEvents(true) returns false without
    // throwing.
    QVERIFY(QMetaObject::invokeMethod(&node, "processEvents", Q_RETURN_ARG(bool, goOn), Q_ARG(bool, true)));
    QVERIFY(!goOn);
    node.computationStarted();
    QSignalSpy progress(&node, &nodeweft::Node::progressChanged);
    // A 1.0 report sent by name is announced once and ends the computation, as the checkpoint
    // below confirms.
    QVERIFY(QMetaObject::invokeMethod(&node, "setComputationProgress", Q_ARG(double, 1.0)));
    QCOMPARE(progress.size(), 1);
    QVERIFY(!node.processEvents(true)); // 1.0 ended the computation
}

QTEST_MAIN(tst_CommonNode)
#include "moc_PortNodes.cpp"
#include "tst_CommonNode.moc"
