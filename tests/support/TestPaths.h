#pragma once

#include <QString>

// Where the tests find the built plug-in, the host and the source tree.
struct TestPaths
{
    static QString pluginDir() { return QStringLiteral(MAPPING_PLUGIN_DIR); }
    static QString hostBinary() { return QStringLiteral(MAPPING_HOST_BINARY); }
    static QString sourceFile(const QString& name)
    {
        return QStringLiteral(MAPPING_SOURCE_DIR) + QLatin1Char('/') + name;
    }
};
