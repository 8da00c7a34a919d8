// What the host window says when there is no new map: why the node asks for confirmation (in the
// status bar), and that a file holds nothing to map (in the chart's place).

#include "host/session/NodeSession.h"
#include "host/window/HostWindow.h"
#include "host/window/MapNotice.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowSteps.h"

#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Each test opens a fresh, shown window on cleared settings.
class tst_HostWindowNotices : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<HostWindow> m_window;
    QStringList m_errors;

    // Puts content in a file named name under m_dir and returns the path that TestPaths::writeFile
    // reports, ready for open().
    QString write(const QString& name, const QByteArray& content)
    {
        return TestPaths::writeFile(QDir(m_dir.path()), name, content);
    }

    // Succeeds only when datasetLoaded is emitted while wait() runs, within 60 seconds, so the
    // load must finish after openDataset returns.
    bool open(const QString& fileName)
    {
        QSignalSpy loaded(m_window.get(), &HostWindow::datasetLoaded);
        m_window->openDataset(fileName);
        return loaded.wait(60000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        WindowSteps::keepSettingsIn(m_dir.path(), QStringLiteral("tst_HostWindowNotices"));
    }

    void init()
    {
        QSettings().clear();
        m_errors.clear();
        m_window = std::make_unique<HostWindow>(TestPaths::pluginDir());
        // Every error text the window presents goes into m_errors, for cleanup to check.
        m_window->setErrorPresenter([this](const QString&, const QString& text) { m_errors << text; });
        m_window->show();
        QVERIFY2(m_window->session(), qPrintable(m_window->pluginError()));
    }

    void cleanup()
    {
        // The window is destroyed first so errors it presents while closing are counted too.
        m_window.reset();
        QCOMPARE(m_errors, QStringList());
    }

    // Each row pairs a CSV the node won't map unasked with the reason expected after the status
    // bar's fixed prefix; the first spans x and y from 0 to 6000, so 6,001 cells each way for 3
    // rows.
    void refusalSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("reason");
        QTest::newRow("far-apart points") << QByteArray("x,y,z\n0,0,1\n6000,0,2\n0,6000,3\n")
                                          << "The rows span 6,001 x 6,001 cells (about 610 MB) for 3 rows.";
        QTest::newRow("a fraction") << QByteArray("x,y,z\n0,0,1\n2,1.25,2\n")
                                    << "column y holds values that are not whole numbers (the first: row 2, 1.25); "
                                       "try Infer grid (--grid auto)";
    }

    void refusalSaysWhy()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, reason);
        // Loading succeeds even though mapping is held back, leaving the session awaiting
        // confirmation.
        QVERIFY(open(write(QStringLiteral("refused.csv"), csv)));
        QVERIFY(m_window->session()->awaitingConfirmation());
        QCOMPARE(m_window->statusBar()->currentMessage(),
                 QStringLiteral("The node asks for confirmation before mapping: ") + reason);
    }

    void nothingToMapTakesTheChartsPlace()
    {
        // A header with no rows loads but leaves nothing to map; the notice becomes the map page
        // while the tab keeps its Map title.
        QVERIFY(open(write(QStringLiteral("header.csv"), "x,y,z\n")));
        const QString text = QStringLiteral("Nothing to map: the dataset has no rows");
        QCOMPARE(m_window->statusBar()->currentMessage(), text);
        QCOMPARE(m_window->mapPage(), m_window->mapNotice());
        QCOMPARE(m_window->mapNotice()->text(), text);
        QCOMPARE(m_window->tabs()->tabText(0), QStringLiteral("Map"));

        // A file with something to map brings the map back in its place.
        QSignalSpy mapped(m_window.get(), &HostWindow::mapReady);
        QVERIFY(open(write(QStringLiteral("map.csv"), "x,y,z\n0,0,1\n1,0,2\n")));
        // mapReady may already have come while open() waited for datasetLoaded, so the count is
        // checked before waiting.
        QVERIFY(mapped.count() > 0 || mapped.wait(60000));
        QCOMPARE(m_window->mapPage(), m_window->session()->widget());
        QCOMPARE(m_window->tabs()->tabText(0), QStringLiteral("Map"));
    }
};

QTEST_MAIN(tst_HostWindowNotices)
#include "tst_HostWindowNotices.moc"
