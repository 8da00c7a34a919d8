#include "chartui/PaintingSurface.h"
#include "data/CommonException.h"
#include "host/reading/DatasetReader.h"
#include "host/session/HostOptions.h"
#include "host/session/RenderJob.h"
#include "host/session/ToolkitLoader.h"
#include "host/window/HostWindow.h"
#include "host/window/ProfilePanel.h"
#include "host/window/ViewControls.h"
#include "plugin/Toolkit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstring>
#include <exception>

#include <unistd.h>

namespace {

// The toolkit's identity and node types, and each dataset's shape.
int printSummary(const HostOptions& options, QTextStream& out, QTextStream& err)
{
    ToolkitLoader loader;
    Toolkit* toolkit = loader.load(options.pluginPath);
    if (!toolkit) {
        err << "mapping-host: " << loader.errorString() << Qt::endl;
        return HostOptions::PluginProblem;
    }
    toolkit->registerNodes();
    const QVector<nodeweft::FactoryInfo> factories = toolkit->nodeFactories();
    out << "Toolkit " << toolkit->name() << " (id " << toolkit->id() << "), version " << toolkit->versionString()
        << " (" << toolkit->versionNumber() << ") from " << loader.fileName() << Qt::endl;
    out << "Node types: " << factories.size() << Qt::endl;
    for (const nodeweft::FactoryInfo& info : factories) {
        out << "  " << info.name << ": \"" << info.title << "\" in \"" << info.category << "\" - " << info.description
            << Qt::endl;
    }
    if (options.dataset.isEmpty())
        return 0;
    try {
        const Matrix matrix = DatasetReader::read(options.dataset);
        out << "Dataset " << options.dataset << Qt::endl;
        out << "  rows: " << matrix.rows() << Qt::endl;
        out << "  spectral columns: " << matrix.columns() << Qt::endl;
        out << "  metadata columns: "
            << QStringList(matrix.metadata().columnNames().toList()).join(QStringLiteral(", ")) << Qt::endl;
    } catch (const CommonException& e) {
        err << "mapping-host: " << e.message() << Qt::endl;
        return HostOptions::DatasetProblem;
    } catch (const std::exception& e) {
        err << "mapping-host: " << e.what() << Qt::endl;
        return HostOptions::DatasetProblem;
    }
    return 0;
}

bool wantsHeadless(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"--render", "-render", "--summary", "-summary", "--help", "-h", "--version", "-v"}) {
            const size_t length = std::strlen(option);
            if (std::strncmp(argv[i], option, length) == 0 && (argv[i][length] == '\0' || argv[i][length] == '='))
                return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    // Before QApplication: the batch jobs never need a screen, and without a display (a server,
    // a CI machine) the window runs offscreen rather than failing. QT_QPA_PLATFORM set by the
    // user wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        && (wantsHeadless(argc, argv)
            || (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")))) {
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
    QApplication::setOrganizationName(QStringLiteral("mapping-plot"));
    QApplication::setApplicationVersion(QStringLiteral("2018.10"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString defaultPlugins = ToolkitLoader::defaultPluginPath();
    const HostOptions options = HostOptions::parse(QApplication::arguments(), defaultPlugins);
    if (!options.error.isEmpty()) {
        err << "mapping-host: " << options.error << " (see --help)" << Qt::endl;
        return HostOptions::UsageProblem;
    }
    if (options.helpRequested) {
        out << HostOptions::helpText(defaultPlugins);
        return 0;
    }
    if (options.versionRequested) {
        out << QApplication::applicationName() << ' ' << QApplication::applicationVersion() << Qt::endl;
        return 0;
    }
    if (options.summary)
        return printSummary(options, out, err);
    if (options.rendering())
        return RenderJob(options).run(out, err);

    HostWindow window(options.pluginPath);
    window.viewControls()->apply(options);
    if (!options.settingsFile.isEmpty())
        window.loadSettings(options.settingsFile);
    window.applyValues(options.nodeValues());
    window.setInferGridOnLoad(options.gridAuto);
    window.setBandOnLoad(options.band);
    // Saved before the verbose line below, so that a script that waits for the line finds it.
    if (!options.screenshotFile.isEmpty()) {
        QObject::connect(&window, &HostWindow::spectrumShown, &window, [&window, &options, &err] {
            // The panel's chart lays out a new legend through posted events: those first.
            QCoreApplication::sendPostedEvents();
            if (!window.grab().save(options.screenshotFile, "PNG"))
                err << "mapping-host: cannot write " << options.screenshotFile << Qt::endl;
        });
    }
    if (options.verbose) {
        // A line per map, after it reached the screen: scripts (and the smoke test) wait for it.
        QObject::connect(&window, &HostWindow::mapReady, &window, [&window, &out] {
            // The chart lays itself out for the new legend through posted events: those first.
            QCoreApplication::sendPostedEvents();
            window.repaint();
            QApplication::sync();
            out << "map ready" << Qt::endl;
        });
        // The status bar's read-out, for scripts that move the pointer over the map.
        QObject::connect(&window, &HostWindow::pointerReadoutChanged, &window, [&out](const QString& text) {
            if (!text.isEmpty())
                out << "pointer " << text << Qt::endl;
        });
        // The spectrum panel's chart on the screen and its title, once drawn.
        QObject::connect(&window, &HostWindow::spectrumShown, &window, [&window, &out](const QString& title) {
            QCoreApplication::sendPostedEvents();
            window.repaint();
            QApplication::sync();
            const QWidget* chart = window.profilePanel()->surface();
            const QPoint corner = chart->mapToGlobal(QPoint(0, 0));
            out << "spectrum " << corner.x() << ' ' << corner.y() << ' ' << chart->width() << ' ' << chart->height()
                << ": " << title << Qt::endl;
        });
    }
    window.show();
    if (!options.dataset.isEmpty())
        window.openDataset(options.dataset);
    return app.exec();
}
