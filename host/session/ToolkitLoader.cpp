/*
 * Loads the toolkit plug-in through QPluginLoader from a file, or from the first acceptable
 * library in a folder. Each candidate is checked in turn for plug-in metadata, a matching
 * interface identifier, a successful load and a cast to Toolkit. The first failing check sets
 * m_error. Only a successful candidate's loader is kept.
 */
#include "host/session/ToolkitLoader.h"

#include "plugin/Toolkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLibrary>

ToolkitLoader::ToolkitLoader() = default;

ToolkitLoader::~ToolkitLoader() = default;

QString ToolkitLoader::defaultPluginPath()
{
    const QDir dir(QCoreApplication::applicationDirPath());
    // The path is relative to the executable's folder and cleaned, so no ".." is left in it.
    return QDir::cleanPath(dir.filePath(QStringLiteral("../plugins")));
}

QString ToolkitLoader::fileName() const
{
    return m_loader ? m_loader->fileName() : QString();
}

Toolkit* ToolkitLoader::load(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        m_error = QStringLiteral("no plug-in found: %1 does not exist").arg(path);
        return nullptr;
    }
    if (info.isFile())
        return loadFile(info.absoluteFilePath());

    const QDir dir(info.absoluteFilePath());
    QStringList rejected;
    // Only files, sorted by name, so the first loadable library in name order wins.
    const QStringList entries = dir.entryList(QDir::Files, QDir::Name);
    for (const QString& entry : entries) {
        const QString fileName = dir.absoluteFilePath(entry);
        // QLibrary::isLibrary judges by the file name alone; other files are skipped and not
        // reported.
        if (!QLibrary::isLibrary(fileName))
            continue;
        if (Toolkit* toolkit = loadFile(fileName))
            return toolkit;
        // Each rejected library's reason is kept, so the final error lists all of them.
        rejected << m_error;
    }
    m_error = rejected.isEmpty() ? QStringLiteral("no plug-in found in %1").arg(dir.absolutePath())
                                 : rejected.join(QStringLiteral("; "));
    return nullptr;
}

Toolkit* ToolkitLoader::loadFile(const QString& fileName)
{
    auto loader = std::make_unique<QPluginLoader>(fileName);
    // The identifier is checked from the metadata before instance() loads the library.
    const QString iid = loader->metaData().value(QStringLiteral("IID")).toString();
    if (iid.isEmpty()) {
        m_error = QStringLiteral("%1 is not a Qt plug-in").arg(fileName);
        return nullptr;
    }
    if (iid != QLatin1String(Toolkit_iid)) {
        m_error = QStringLiteral("%1 has the identifier '%2', not '%3'").arg(fileName, iid, QLatin1String(Toolkit_iid));
        return nullptr;
    }
    QObject* root = loader->instance();
    if (!root) {
        m_error = QStringLiteral("%1 could not be loaded: %2").arg(fileName, loader->errorString());
        return nullptr;
    }
    auto* toolkit = qobject_cast<Toolkit*>(root);
    if (!toolkit) {
        m_error = QStringLiteral("%1 does not implement the toolkit interface").arg(fileName);
        return nullptr;
    }
    // Keeping the loader keeps the accepted plug-in's loader alive; it replaces any earlier one.
    m_loader = std::move(loader);
    return toolkit;
}
