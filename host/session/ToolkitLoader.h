#pragma once

#include <QPluginLoader>
#include <QString>

#include <memory>

class Toolkit;

// Finds and loads the toolkit plug-in the way the host application does: through
// QPluginLoader, accepting only libraries whose interface identifier is "quillon.toolkit".
class ToolkitLoader
{
public:
    ToolkitLoader();
    ~ToolkitLoader();

    // Tries `path` as a file, or every library in it as a folder. Returns the toolkit or null
    // with errorString() saying why.
    Toolkit* load(const QString& path);
    QString errorString() const { return m_error; }
    QString fileName() const;

    // The build's plug-in folder next to the host executable.
    static QString defaultPluginPath();

private:
    Toolkit* loadFile(const QString& fileName);

    std::unique_ptr<QPluginLoader> m_loader;
    QString m_error;
};
