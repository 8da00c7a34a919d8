// The node type registry, the registering factory and the toolkit's own operations.

#include "nodegraph/CommonNode.h"
#include "plugin/AbstractMetaNode.h"
#include "plugin/AbstractNodeFactory.h"
#include "plugin/RegisterNode.h"
#include "plugin/ZuvuzerAvaduzo.h"

#include <QObject>
#include <QSignalSpy>
#include <QTest>

#include <iostream>
#include <sstream>

namespace {

// Creates nothing; the tests use only its address to tell registry entries apart.
class DummyFactory : public nodeweft::AbstractNodeFactory
{
public:
    nodeweft::Node* create() override { return nullptr; }
};

} // namespace

namespace {

// Counts constructions, so a test can see that each create() call built a new node.
class SampleNode : public CommonNode
{
public:
    static int made;
    SampleNode() { ++made; }
};
int SampleNode::made = 0;

// Captures what is written to the standard log stream while it lives.
class LogCapture
{
public:
    // m_buffer is declared before m_old and so is built first, which makes its buffer exist when
    // std::clog is redirected to it.
    LogCapture()
        : m_old(std::clog.rdbuf(m_buffer.rdbuf()))
    {
    }
    // Runs before the members are destroyed, so std::clog never points at a buffer that no longer
    // exists.
    ~LogCapture() { std::clog.rdbuf(m_old); }
    std::string text() const { return m_buffer.str(); }

private:
    std::ostringstream m_buffer;
    std::streambuf* m_old;
};

} // namespace

class tst_Registry : public QObject
{
    Q_OBJECT
private slots:
    // The registry is a process-wide singleton. Clearing it before each test makes counts and
    // indices start at zero.
    void init() { nodeweft::AbstractMetaNode::instance().clear(); }

    void defaultItemIsEmpty()
    {
        const nodeweft::FactoryInfo& item = nodeweft::AbstractMetaNode::instance().defaultItem();
        QVERIFY(item.name.isEmpty() && item.category.isEmpty() && item.title.isEmpty() && item.description.isEmpty());
        QVERIFY(!item.factory);
        QVERIFY(!item.toolkit);
    }

    // A later add with a name already present is ignored, and names are compared case-sensitively.
    // Here A, A and a leave two entries: index 0 holds the first A, index 1 holds a.
    void addKeepsFirstOfAName()
    {
        auto& registry = nodeweft::AbstractMetaNode::instance();
        DummyFactory first, second, third;
        ZuvuzerAvaduzo toolkit;
        registry.add("A", &first, "c1", "t1", "d1", &toolkit);
        registry.add("A", &second, "c2", "t2", "d2", nullptr);
        registry.add("a", &third, "c3", "t3", "d3", nullptr);
        QCOMPARE(registry.count(), 2); // names differing by case are two types
        const nodeweft::FactoryInfo info = registry.value(0);
        QCOMPARE(info.name, QStringLiteral("A"));
        QCOMPARE(info.factory, &first);
        QCOMPARE(info.category, QStringLiteral("c1"));
        QCOMPARE(info.title, QStringLiteral("t1"));
        QCOMPARE(info.description, QStringLiteral("d1"));
        QCOMPARE(info.toolkit, static_cast<Toolkit*>(&toolkit));
        QCOMPARE(registry.value(1).factory, &third);

        registry.clear();
        QCOMPARE(registry.count(), 0);
    }

    void registerNodeEntersTheTypeAndLogs()
    {
        ZuvuzerAvaduzo toolkit;
        // Created before either registration, so both log lines are caught.
        LogCapture log;
        auto* factory = new nodeweft::registerNode<SampleNode>("Sample", "Visualizers", "Sample plot",
                                                               "A node for tests.", &toolkit);
        // The same name again: it logs, but the registry keeps the first factory and its category.
        new nodeweft::registerNode<SampleNode>("Sample", "Other", "Other", "Other", nullptr);
        // The line is written for every registration, also for a name already present.
        QCOMPARE(log.text(), std::string("Registering type 'Sample'\nRegistering type 'Sample'\n"));
        auto& registry = nodeweft::AbstractMetaNode::instance();
        QCOMPARE(registry.count(), 1);
        QCOMPARE(registry.value(0).factory, static_cast<nodeweft::AbstractNodeFactory*>(factory));
        QCOMPARE(registry.value(0).category, QStringLiteral("Visualizers"));

        // made is static and grows across tests, so the count is compared with a baseline.
        const int before = SampleNode::made;
        std::unique_ptr<nodeweft::Node> first(factory->create());
        std::unique_ptr<nodeweft::Node> second(factory->create());
        QCOMPARE(SampleNode::made, before + 2);
        // Each create() returns a distinct node with no parent, so the unique_ptr is its only
        // owner.
        QVERIFY(first != second);
        QVERIFY(!first->parent());
    }

    void valueIsACopy()
    {
        DummyFactory factory;
        nodeweft::AbstractMetaNode::instance().add("B", &factory, "c", "t", "d", nullptr);
        // value() returns a copy, so changing it leaves the registry's entry untouched.
        nodeweft::FactoryInfo copy = nodeweft::AbstractMetaNode::instance().value(0);
        copy.title = QStringLiteral("changed");
        QCOMPARE(nodeweft::AbstractMetaNode::instance().value(0).title, QStringLiteral("t"));
    }

    void toolkitIdentity()
    {
        ZuvuzerAvaduzo toolkit;
        QCOMPARE(toolkit.id(), 4);
        QCOMPARE(toolkit.name(), QStringLiteral("ZuvuzerAvaduzo"));
        QCOMPARE(toolkit.versionString(), QStringLiteral("201810.00"));
        QCOMPARE(toolkit.versionNumber(), 20181000);
        QCOMPARE(QString::fromLatin1(toolkit.metaObject()->className()), QStringLiteral("ZuvuzerAvaduzo"));
    }

    void availability()
    {
        ZuvuzerAvaduzo toolkit;
        // availableChanged fires only on a real change: false to false emits nothing, and true set
        // twice emits once.
        QSignalSpy spy(&toolkit, &Toolkit::availableChanged);
        QVERIFY(!toolkit.isAvailable());
        toolkit.setAvailable(false);
        QCOMPARE(spy.count(), 0);
        toolkit.setAvailable(true);
        toolkit.setAvailable(true);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        QVERIFY(toolkit.isAvailable());
    }

    // nodeFactories() returns every registry entry, including one added with a null toolkit.
    void nodeFactoriesCopiesTheRegistry()
    {
        ZuvuzerAvaduzo toolkit;
        QVERIFY(toolkit.nodeFactories().isEmpty());
        DummyFactory x, y;
        nodeweft::AbstractMetaNode::instance().add("X", &x, "c", "t", "d", &toolkit);
        nodeweft::AbstractMetaNode::instance().add("Y", &y, "c", "t", "d", nullptr); // another toolkit's
        const QVector<nodeweft::FactoryInfo> factories = toolkit.nodeFactories();
        QCOMPARE(factories.size(), 2);
        QCOMPARE(factories.at(0).name, QStringLiteral("X"));
        QCOMPARE(factories.at(1).name, QStringLiteral("Y"));

        // registerNodes() first empties the registry, so X and Y are gone and at most one entry
        // remains.
        toolkit.registerNodes(); // starts from an empty registry every time
        QCOMPARE(nodeweft::AbstractMetaNode::instance().count(), toolkit.nodeFactories().size());
        QVERIFY(toolkit.nodeFactories().size() <= 1);
    }
};

// Runs the tests under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(tst_Registry)
#include "tst_Registry.moc"
