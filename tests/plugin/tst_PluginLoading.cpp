// Loads the built plug-in file the way the host does and checks what it offers at load time.

#include "host/ToolkitLoader.h"
#include "plugin/Toolkit.h"
#include "tests/support/TestPaths.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJsonObject>
#include <QMetaType>
#include <QPluginLoader>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class tst_PluginLoading : public QObject
{
    Q_OBJECT
private:
    static QString pluginFile() { return QDir(TestPaths::pluginDir()).absoluteFilePath("libZuvuzerAvaduzo.so"); }

private slots:
    void metadata()
    {
        QPluginLoader loader(pluginFile());
        const QJsonObject meta = loader.metaData();
        QCOMPARE(meta.value("IID").toString(), QStringLiteral("quillon.toolkit"));
        QCOMPARE(meta.value("className").toString(), QStringLiteral("ZuvuzerAvaduzo"));
        QVERIFY(meta.value("MetaData").toObject().isEmpty());
        // Qt records major and minor version, the patch level zeroed.
        QCOMPARE(meta.value("version").toInt(), QT_VERSION & 0xFFFF00);
    }

    void metaCastAnswers()
    {
        QPluginLoader loader(pluginFile());
        QObject* root = loader.instance();
        QVERIFY2(root, qPrintable(loader.errorString()));
        QCOMPARE(root->qt_metacast("ZuvuzerAvaduzo"), static_cast<void*>(root));
        QCOMPARE(root->qt_metacast("Toolkit"), static_cast<void*>(root));
        QCOMPARE(root->qt_metacast("quillon.toolkit"), static_cast<void*>(root));
        QCOMPARE(root->qt_metacast("QObject"), static_cast<void*>(root));
        QCOMPARE(root->qt_metacast("SomethingElse"), nullptr);
        auto* toolkit = qobject_cast<Toolkit*>(root);
        QVERIFY(toolkit);
        QCOMPARE(toolkit->id(), 4);
        QCOMPARE(toolkit->name(), QStringLiteral("ZuvuzerAvaduzo"));
        QCOMPARE(toolkit->versionString(), QStringLiteral("201810.00"));
        QCOMPARE(toolkit->versionNumber(), 20181000);

        // The same object until it is deleted; a fresh one after that.
        QCOMPARE(loader.instance(), root);
        QPointer<QObject> guard(root);
        delete root;
        QVERIFY(guard.isNull());
        QObject* fresh = loader.instance();
        QVERIFY(fresh);
        QVERIFY(!qobject_cast<Toolkit*>(fresh)->isAvailable());
        delete fresh;
        QVERIFY(loader.unload());
    }

    void loadRegistersFontAndMetaTypes()
    {
        const QStringList before = QFontDatabase().families();
        QPluginLoader loader(pluginFile());
        QVERIFY2(loader.load(), qPrintable(loader.errorString()));
        QVERIFY(QFontDatabase().families().contains(QStringLiteral("FontAwesome")));
        for (const char* name : {"Matrix", "MatrixHeader", "Ranges", "MathModel2D"})
            QVERIFY2(QMetaType::type(name) != QMetaType::UnknownType, name);

        QFile font(QStringLiteral(":/fonts/fontawesome-4.7.0.ttf"));
        QVERIFY(font.open(QIODevice::ReadOnly));
        QVERIFY(font.size() > 100000);

        delete loader.instance();
        QVERIFY(loader.unload());
        QCOMPARE(QFontDatabase().families().contains(QStringLiteral("FontAwesome")),
                 before.contains(QStringLiteral("FontAwesome")));
    }

    void loaderRejectsForeignLibraries()
    {
        ToolkitLoader loader;
        QVERIFY(!loader.load(QStringLiteral("/nonexistent/folder")));
        QVERIFY(loader.errorString().contains("does not exist"));

        QTemporaryDir empty;
        QVERIFY(!loader.load(empty.path()));
        QVERIFY(loader.errorString().contains("no plug-in found"));

        // A Qt plug-in of another interface is refused by its identifier.
        const QString platform = QDir(QStringLiteral("/usr/lib/x86_64-linux-gnu/qt5/plugins/platforms"))
                                     .absoluteFilePath(QStringLiteral("libqoffscreen.so"));
        if (QFile::exists(platform)) {
            QVERIFY(!loader.load(platform));
            QVERIFY2(loader.errorString().contains("not 'quillon.toolkit'"), qPrintable(loader.errorString()));
        }

        Toolkit* toolkit = loader.load(TestPaths::pluginDir());
        QVERIFY2(toolkit, qPrintable(loader.errorString()));
        QCOMPARE(toolkit->name(), QStringLiteral("ZuvuzerAvaduzo"));
    }

    void hostProgram_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("expected");
        const QString example = TestPaths::sourceFile("examples/map.csv");
        QTest::newRow("example dataset") << QStringList{"--summary", example} << 0 << "rows: 1200";
        QTest::newRow("identity") << QStringList{"--summary"} << 0 << "ZuvuzerAvaduzo (id 4), version 201810.00 (20181000)";
        QTest::newRow("no plug-in") << QStringList{"--summary", "--plugins", "/nonexistent", example} << 1 << "does not exist";
        QTest::newRow("unreadable dataset") << QStringList{"--summary", "/nonexistent.csv"} << 2 << "/nonexistent.csv: cannot open";
    }

    void hostProgram()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, expected);
        QProcess host;
        host.start(TestPaths::hostBinary(), arguments);
        QVERIFY(host.waitForFinished(60000));
        const QString out = QString::fromUtf8(host.readAllStandardOutput());
        const QString err = QString::fromUtf8(host.readAllStandardError());
        QCOMPARE(host.exitCode(), exitCode);
        QVERIFY2((out + err).contains(expected), qPrintable(out + err));
        if (exitCode != 0) // a failure is one line of the host's own on standard error
            QCOMPARE(err.count(QStringLiteral("mapping-host: ")), 1);
    }
};

QTEST_MAIN(tst_PluginLoading)
#include "tst_PluginLoading.moc"
