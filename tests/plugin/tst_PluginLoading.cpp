// Loads the built plug-in file the way the host does and checks what it offers at load time.

#include "data/Matrix.h"
#include "data/MetadataTable.h"
#include "host/reading/DatasetReader.h"
#include "host/session/ToolkitLoader.h"
#include "nodegraph/CommonNode.h"
#include "nodegraph/Edge.h"
#include "plugin/AbstractMetaNode.h"
#include "plugin/AbstractNodeFactory.h"
#include "plugin/Toolkit.h"
#include "tests/support/TestPaths.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLibrary>
#include <QMetaType>
#include <QPluginLoader>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

class HostFactory : public nodeweft::AbstractNodeFactory
{
public:
    nodeweft::Node* create() override { return nullptr; }
};

// The host's end of an edge into a node that the plug-in made.
class HostSource : public CommonNode
{
    Q_OBJECT
signals:
    void output(Matrix m);
};

const QString matrixInput = QStringLiteral("1input(Matrix)");

} // namespace

class tst_PluginLoading : public QObject
{
    Q_OBJECT
private:
    static QString pluginFile() { return QDir(TestPaths::pluginDir()).absoluteFilePath("libZuvuzerAvaduzo.so"); }

    // A dataset as the host makes it: read from a delimited file by the host's own reader.
    static Matrix readDataset()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("map.csv")));
        if (!file.open(QIODevice::WriteOnly))
            return Matrix();
        file.write("x,y,colour,1000,1001\n0,0,red,1,2\n1,0,blue,3,4\n");
        file.close();
        return DatasetReader::read(file.fileName());
    }

private slots:
    // Nodes made while a test ran are gone by now; their factories must not stay listed.
    void cleanup() { nodeweft::AbstractMetaNode::instance().clear(); }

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

    void loadRegistersIconFont()
    {
        const QStringList before = QFontDatabase().families();
        QPluginLoader loader(pluginFile());
        QVERIFY2(loader.load(), qPrintable(loader.errorString()));
        QVERIFY(QFontDatabase().families().contains(QStringLiteral("FontAwesome")));
        // The data types belong to the platform library, which the host loaded before the module.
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
        QTest::newRow("identity") << QStringList{"--summary"} << 0
                                  << "ZuvuzerAvaduzo (id 4), version 201810.00 (20181000)";
        QTest::newRow("no plug-in") << QStringList{"--summary", "--plugins", "/nonexistent", example} << 1
                                    << "does not exist";
        QTest::newRow("unreadable dataset")
            << QStringList{"--summary", "/nonexistent.csv"} << 2 << "/nonexistent.csv: cannot open";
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

    // The module links the host's platform library instead of carrying a copy of its own.
    void moduleSharesThePlatform()
    {
        const int matrixType = QMetaType::type("Matrix");
        ToolkitLoader loader;
        Toolkit* toolkit = loader.load(pluginFile());
        QVERIFY2(toolkit, qPrintable(loader.errorString()));
        QCOMPARE(toolkit->metaObject()->superClass(), &Toolkit::staticMetaObject);

        // The module's registerNodes() starts from an empty registry: the host's, since there
        // is one.
        HostFactory hostFactory;
        nodeweft::AbstractMetaNode& registry = nodeweft::AbstractMetaNode::instance();
        registry.add(QStringLiteral("HostNode"), &hostFactory, QString(), QString(), QString(), nullptr);
        toolkit->registerNodes();
        const QVector<nodeweft::FactoryInfo> factories = toolkit->nodeFactories();
        QCOMPARE(registry.count(), qint64(factories.size()));
        for (const nodeweft::FactoryInfo& info : factories) {
            QVERIFY(info.factory != &hostFactory);
            QCOMPARE(info.toolkit, toolkit);
        }

        // The meta-object that the module's code names is the host's, so a qobject_cast made in
        // the module accepts the host's metadata table. (Itanium name of
        // MetadataTable::staticMetaObject; the module does not export one of its own.)
        QLibrary module(pluginFile());
        const auto* moduleMeta = reinterpret_cast<const QMetaObject*>(
            module.resolve("_ZN13MetadataTable16staticMetaObjectE"));
        QCOMPARE(moduleMeta, &MetadataTable::staticMetaObject);
        const Matrix dataset = readDataset();
        QVERIFY(!dataset.isNull());
        QCOMPARE(moduleMeta->cast(&dataset.metadata()), static_cast<QObject*>(&dataset.metadata()));

        QCOMPARE(QMetaType::type("Matrix"), matrixType);
    }

    // Every node type of the module that takes a dataset.
    void hostDatasetReachesModuleNode_data()
    {
        QTest::addColumn<QString>("type");
        ToolkitLoader loader;
        Toolkit* toolkit = loader.load(pluginFile());
        QVERIFY2(toolkit, qPrintable(loader.errorString()));
        toolkit->registerNodes();
        bool any = false;
        for (const nodeweft::FactoryInfo& info : toolkit->nodeFactories()) {
            const std::unique_ptr<nodeweft::Node> probe(info.factory->create());
            if (probe->inputs().contains(matrixInput)) {
                QTest::newRow(qPrintable(info.name)) << info.name;
                any = true;
            }
        }
        if (!any)
            QSKIP("the plug-in registers no node that takes a dataset");
    }

    // The host wires an edge from its own node into one that the module made, as it does in a
    // graph, and hands on a dataset from its reader.
    void hostDatasetReachesModuleNode()
    {
        QFETCH(QString, type);
        ToolkitLoader loader;
        Toolkit* toolkit = loader.load(pluginFile());
        QVERIFY2(toolkit, qPrintable(loader.errorString()));
        toolkit->registerNodes();
        nodeweft::AbstractNodeFactory* factory = nullptr;
        for (const nodeweft::FactoryInfo& info : toolkit->nodeFactories()) {
            if (info.name == type)
                factory = info.factory;
        }
        QVERIFY(factory);

        const std::unique_ptr<QObject> made(factory->create());
        auto* sink = qobject_cast<nodeweft::Node*>(made.get());
        QVERIFY(sink);
        HostSource source;
        nodeweft::Edge edge(&source, QStringLiteral("2output(Matrix)"), sink, matrixInput);
        QVERIFY(sink->canConnect(&edge));
        source.addEdge(&edge);
        sink->addEdge(&edge);
        QVERIFY(QObject::connect(&source, "2output(Matrix)", sink, "1input(Matrix)"));

        const Matrix dataset = readDataset();
        QVERIFY(!dataset.isNull());
        emit source.output(dataset);
        QCOMPARE(sink->matrixCatcher().value(matrixInput), dataset);

        source.removeEdge(&edge);
        sink->removeEdge(&edge);
    }
};

QTEST_MAIN(tst_PluginLoading)
#include "tst_PluginLoading.moc"
