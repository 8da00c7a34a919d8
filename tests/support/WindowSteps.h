#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class HostWindow;

// Steps the window tests share: a shown window that collects its error messages instead of
// showing message boxes, and opening a dataset until its map is drawn.
struct WindowSteps
{
    // Settings the host keeps (recent files, last settings, window state) go to a "config"
    // folder in `folder`, under the application name `testName`.
    static void keepSettingsIn(const QString& folder, const QString& testName);

    // The window with the plug-in of this build; its errors are appended to `errors`, which
    // must outlive it.
    static std::unique_ptr<HostWindow> makeWindow(QStringList* errors);

    // The chart lays itself out again for the legend a finished map adds, through posted layout
    // requests: lets them run when `ready`, and gives `ready` back.
    static bool settled(bool ready);

    // Opens the file and waits until its map is drawn; false when either did not happen.
    static bool openAndMap(HostWindow* window, const QString& fileName);
};
