#pragma once

#include <QByteArray>
#include <QString>

class QDir;

// Where the tests find the built plug-in, the host, the source tree and the icon font, and how
// they write their input files.
struct TestPaths
{
    static QString pluginDir() { return QStringLiteral(MAPPING_PLUGIN_DIR); }
    static QString hostBinary() { return QStringLiteral(MAPPING_HOST_BINARY); }
    static QString sourceFile(const QString& name)
    {
        return QStringLiteral(MAPPING_SOURCE_DIR) + QLatin1Char('/') + name;
    }

    // The icon font is a resource of the plug-in's code, which tests link statically instead of
    // loading the module: asking the load guard for the path links that resource in.
    static QString pluginFontPath();

    // Writes `content` to the file `name` in `dir` and returns its path; a test that cannot
    // write its input stops at once.
    static QString writeFile(const QDir& dir, const QString& name, const QByteArray& content);
};
