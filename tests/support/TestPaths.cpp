/*
 * Gets the icon font path from the load guard and writes test input files, stopping the test run
 * with qFatal on failure.
 */
#include "tests/support/TestPaths.h"

#include "plugin/LibraryLoadGuard.h"

#include <QDir>
#include <QFile>

QString TestPaths::pluginFontPath()
{
    return LibraryLoadGuard::iconFontPath();
}

QString TestPaths::writeFile(const QDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // A write shorter than the content counts as a failure, the same as a failed open.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}
