/*
 * Sets up and drives a host window for tests. Settings are kept per test under a given folder, and
 * the window's error presenter appends texts to a caller's list. Opening a dataset then waits for
 * both load and map signals.
 */
#include "tests/support/WindowSteps.h"

#include "host/window/HostWindow.h"
#include "tests/support/TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>

void WindowSteps::keepSettingsIn(const QString& folder, const QString& testName)
{
    // Call this before any settings are read, so they are stored under folder/config with this
    // test's names.
    qputenv("XDG_CONFIG_HOME", QDir(folder).filePath(QStringLiteral("config")).toLocal8Bit());
    QCoreApplication::setOrganizationName(QStringLiteral("mapping-plot-tests"));
    QCoreApplication::setApplicationName(testName);
}

std::unique_ptr<HostWindow> WindowSteps::makeWindow(QStringList* errors)
{
    auto window = std::make_unique<HostWindow>(TestPaths::pluginDir());
    // The list is captured by pointer, so it must outlive the window.
    window->setErrorPresenter([errors](const QString&, const QString& text) { *errors << text; });
    window->show();
    return window;
}

bool WindowSteps::settled(bool ready)
{
    // Events are processed only after success: three passes give queued work time to run.
    for (int i = 0; ready && i < 3; ++i)
        QCoreApplication::processEvents();
    return ready;
}

bool WindowSteps::openAndMap(HostWindow* window, const QString& fileName)
{
    QSignalSpy loaded(window, &HostWindow::datasetLoaded);
    QSignalSpy mapped(window, &HostWindow::mapReady);
    window->openDataset(fileName);
    // mapReady may already have fired while waiting for datasetLoaded, so the count is checked
    // before waiting again.
    return settled(loaded.wait(60000) && (mapped.count() > 0 || mapped.wait(60000)));
}
