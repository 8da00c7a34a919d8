#pragma once

#include <QString>

// Where the tests find the built plug-in and their data files.
struct TestPaths
{
    static QString pluginDir() { return QStringLiteral(MAPPING_PLUGIN_DIR); }
    static QString dataFile(const QString& name)
    {
        return QStringLiteral(MAPPING_TEST_DATA_DIR) + QLatin1Char('/') + name;
    }
    static QString sourceFile(const QString& name)
    {
        return QStringLiteral(MAPPING_SOURCE_DIR) + QLatin1Char('/') + name;
    }
};
