#include "host/DatasetReader.h"
#include "host/ToolkitLoader.h"

#include "data/CommonException.h"

#include "plugin/AbstractNodeFactory.h"
#include "plugin/Toolkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <exception>

#include <unistd.h>

int main(int argc, char* argv[])
{
    // Without a display (a server, a CI machine) the host still runs, offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Qt wants a private runtime folder and warns on every start without one (root on a server).
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray runtime = QDir::tempPath().toLocal8Bit() + "/runtime-" + QByteArray::number(getuid());
        if (QDir().mkpath(QString::fromLocal8Bit(runtime))) {
            QFile::setPermissions(QString::fromLocal8Bit(runtime),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", runtime);
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mapping-host"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Loads the mapping plug-in and reads a dataset."));
    parser.addHelpOption();
    QCommandLineOption pluginOption(QStringList{QStringLiteral("p"), QStringLiteral("plugins")},
                                    QStringLiteral("Plug-in file or folder."), QStringLiteral("path"),
                                    ToolkitLoader::defaultPluginPath());
    parser.addOption(pluginOption);
    parser.addPositionalArgument(QStringLiteral("dataset"), QStringLiteral("Delimited text file to read."));
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);

    ToolkitLoader loader;
    Toolkit* toolkit = loader.load(parser.value(pluginOption));
    if (!toolkit) {
        err << "mapping-host: " << loader.errorString() << Qt::endl;
        return 1;
    }
    toolkit->registerNodes();
    const QVector<nodeweft::FactoryInfo> factories = toolkit->nodeFactories();

    out << "Toolkit " << toolkit->name() << " (id " << toolkit->id() << "), version "
        << toolkit->versionString() << " (" << toolkit->versionNumber() << ") from " << loader.fileName()
        << Qt::endl;
    out << "Node types: " << factories.size() << Qt::endl;
    for (const nodeweft::FactoryInfo& info : factories) {
        out << "  " << info.name << ": \"" << info.title << "\" in \"" << info.category << "\" - "
            << info.description << Qt::endl;
    }

    const QStringList datasets = parser.positionalArguments();
    for (const QString& fileName : datasets) {
        try {
            const Matrix matrix = DatasetReader::read(fileName);
            const QVector<QString> names = matrix.metadata().columnNames();
            out << "Dataset " << fileName << Qt::endl;
            out << "  rows: " << matrix.rows() << Qt::endl;
            out << "  spectral columns: " << matrix.columns() << Qt::endl;
            out << "  metadata columns: " << QStringList(names.toList()).join(QStringLiteral(", ")) << Qt::endl;
        } catch (const CommonException& e) {
            err << "mapping-host: " << e.message() << Qt::endl;
            return 2;
        } catch (const std::exception& e) {
            err << "mapping-host: " << e.what() << Qt::endl;
            return 2;
        }
    }
    return 0;
}
