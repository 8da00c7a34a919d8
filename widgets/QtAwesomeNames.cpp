/*
 * Exposes the generated name table as a static range of entries and looks names up through a hash
 * that is built once, on the first lookup.
 */
#include "widgets/QtAwesomeNames.h"

#include <QHash>

#include <iterator>

namespace {

// Generated into the build tree from the font package's stylesheet.
#include "QtAwesomeNameTable.inc"

} // namespace

const QtAwesomeNames::Entry* QtAwesomeNames::begin()
{
    return std::begin(nameTable);
}

const QtAwesomeNames::Entry* QtAwesomeNames::end()
{
    return std::end(nameTable);
}

int QtAwesomeNames::count()
{
    return int(std::size(nameTable));
}

int QtAwesomeNames::character(const QString& name)
{
    // As a function-local static, the hash is filled from the table on the first call only.
    static const QHash<QString, int> byName = [] {
        QHash<QString, int> hash;
        for (const Entry& entry : nameTable)
            hash.insert(QString::fromLatin1(entry.name), entry.character);
        return hash;
    }();
    // Returns -1 for a name that is not in the table.
    return byName.value(name, -1);
}
