/*
 * Writes each fuzz input's bytes to one fixed file inside a temporary folder made on first call,
 * so every call overwrites the same path.
 */
#include "tests/fuzz/FuzzScratchFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

QString FuzzScratchFile::write(const uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    static const QString name = folder.filePath(QStringLiteral("input"));
    QFile file(name);
    // Truncate keeps a shorter input from leaving the previous input's tail bytes in the file.
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "cannot write the fuzz input to %s\n", qPrintable(name));
        std::abort();
    }
    return name;
}
