// The host's session with the mapping node: every way a computation ends reaches whoever waits
// (a map, a failure, a refusal with its reason, a stop), a superseded run's late completion is no
// map, and rows without a readable place are left out and counted.

#include "data/MappingOptions.h"
#include "host/icons/IconFontService.h"
#include "host/session/NodeSession.h"
#include "host/session/ToolkitLoader.h"
#include "plugin/DIContainer.h"
#include "plugin/Toolkit.h"
#include "plugin/static_string.h"
#include "tests/support/TestDatasets.h"
#include "tests/support/TestPaths.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <memory>

class tst_NodeSession : public QObject
{
    Q_OBJECT
private:
    ToolkitLoader m_loader;
    nodeweft::AbstractNodeFactory* m_factory = nullptr;
    IconFontService m_icons;
    MappingOptions m_options;
    DIContainer m_container;
    std::unique_ptr<NodeSession> m_session;
    std::unique_ptr<QSignalSpy> m_ready;
    std::unique_ptr<QSignalSpy> m_failed;
    std::unique_ptr<QSignalSpy> m_refused;
    std::unique_ptr<QSignalSpy> m_stopped;
    std::unique_ptr<QSignalSpy> m_warnings;

    // Every computation has ended and every message it sent has arrived.
    static void settle()
    {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    int ends() const { return m_ready->count() + m_failed->count() + m_refused->count() + m_stopped->count(); }
    // Waits on the session's signals for one more end, with a deadline.
    bool waitForEnd(int before)
    {
        return QTest::qWaitFor([&] { return ends() > before; }, 30000);
    }

private slots:
    void initTestCase()
    {
        Toolkit* toolkit = m_loader.load(TestPaths::pluginDir());
        QVERIFY2(toolkit, qPrintable(m_loader.errorString()));
        toolkit->registerNodes();
        for (const nodeweft::FactoryInfo& info : toolkit->nodeFactories()) {
            if (info.name == QLatin1String("MappingNode"))
                m_factory = info.factory;
        }
        QVERIFY(m_factory);
        m_icons.registerIn(m_container);
        m_options.leaveOutUnreadable = true;
        m_container.entry(type_name<MappingOptions>(), true).object = &m_options;
    }

    void init()
    {
        m_session = std::make_unique<NodeSession>(m_factory, QStringLiteral("MappingNode"), &m_container);
        m_ready = std::make_unique<QSignalSpy>(m_session.get(), &NodeSession::mapReady);
        m_failed = std::make_unique<QSignalSpy>(m_session.get(), &NodeSession::failed);
        m_refused = std::make_unique<QSignalSpy>(m_session.get(), &NodeSession::refused);
        m_stopped = std::make_unique<QSignalSpy>(m_session.get(), &NodeSession::stopped);
        m_warnings = std::make_unique<QSignalSpy>(m_session.get(), &NodeSession::warning);
        m_session->restore({{QStringLiteral("zAxis"), QStringLiteral("z")}});
    }

    void cleanup()
    {
        m_ready.reset();
        m_failed.reset();
        m_refused.reset();
        m_stopped.reset();
        m_warnings.reset();
        m_session.reset();
        settle();
    }

    // Far-apart points: the node asks at once, before anything starts, and says why.
    void farApartPointsAreRefusedAtOnce()
    {
        m_session->map(TestDatasets::make({"x", "y", "z"}, {{0, 0, 1}, {6000, 0, 2}, {0, 6000, 3}}));
        QCOMPARE(m_refused->count(), 1);
        QCOMPARE(m_refused->first().first().toString(),
                 QStringLiteral("The rows span 6,001 x 6,001 cells (about 610 MB) for 3 rows."));
        QVERIFY(m_session->awaitingConfirmation());
        QVERIFY(!m_session->isMapping());
        settle();
        QCOMPARE(ends(), 1);
    }

    // Confirmed anyway, a raster beyond what an int holds ends in the node's memory message,
    // with its true size, and reaches the waiting job.
    void forcedHugeRasterFails()
    {
        m_session->map(
            TestDatasets::make({"x", "y", "z"}, {{0, 0, 1}, {1000000, 1, 2}, {qlonglong(3000000000), 2, 3}}));
        QCOMPARE(m_refused->count(), 1);
        QVERIFY(m_refused->first().first().toString().startsWith("column x holds whole numbers beyond"));
        const int before = ends();
        m_session->confirm();
        QVERIFY(waitForEnd(before));
        QCOMPARE(m_failed->count(), 1);
        QCOMPARE(m_failed->first().first().toString(),
                 QStringLiteral("Not enough free memory for this settings. Error description: a raster of "
                                "3,000,000,001 x 3 cells is too large"));
        settle();
        QCOMPARE(m_ready->count(), 0);
    }

    // The first map's completion arrives after the second map started: it is no map, and the
    // one map reported is the second.
    void supersededCompletionIsNoMap()
    {
        m_session->map(TestDatasets::grid(30, 20));
        QThreadPool::globalInstance()->waitForDone(); // done, its completion still queued
        m_session->map(TestDatasets::grid(4, 3));
        QVERIFY(QTest::qWaitFor([&] { return m_ready->count() > 0; }, 30000));
        settle();
        QCOMPARE(m_ready->count(), 1);
        QCOMPARE(m_failed->count(), 0);
    }

    void stopReachesTheWaitingJob()
    {
        m_session->map(TestDatasets::grid(400, 400));
        m_session->stop();
        QCOMPARE(m_stopped->count(), 1);
        QVERIFY(!m_session->isMapping());
        settle();
        QCOMPARE(m_ready->count(), 0);
        QCOMPARE(m_failed->count(), 0);
    }

    // A change in the node's own form that makes it ask is a refusal too, with its reason.
    void formChangeThatAsksIsARefusal()
    {
        m_session->map(TestDatasets::grid(3, 3));
        QVERIFY(QTest::qWaitFor([&] { return m_ready->count() > 0; }, 30000));
        auto* yColumn = m_session->widget()->findChild<QComboBox*>(QStringLiteral("comboBox_yValues"));
        yColumn->setCurrentText(QStringLiteral("x"));
        QCOMPARE(m_refused->count(), 1);
        QCOMPARE(m_refused->first().first().toString(), QStringLiteral("X and Y are the same column ('x')"));
    }

    // With the host's options the rows without a readable X or Y are left out and counted.
    void leftOutRowsAreCounted()
    {
        m_session->map(TestDatasets::make({"x", "y", "z"}, {{0, 0, 1}, {QVariant(), 1, 2}, {"abc", 2, 3}, {3, 3, 4}}));
        QCOMPARE(m_refused->count(), 1); // empty and text cells are not whole numbers
        m_session->confirm();
        QVERIFY(QTest::qWaitFor([&] { return m_ready->count() > 0; }, 30000));
        QCOMPARE(m_warnings->count(), 1);
        QCOMPARE(m_warnings->first().first().toString(),
                 QStringLiteral("2 of 4 rows were left out: their x or y value is empty, NaN or not a number"));
    }
};

QTEST_MAIN(tst_NodeSession)
#include "tst_NodeSession.moc"
