#pragma once

#include <QColor>
#include <QStringList>

// The fixed palette of 15 named, opaque colours used to tell plot lines and categories apart.
// Names are lower case; lookups by name ignore case.

// The 15 names in palette order.
QStringList colorNames();
// The colour of that name, or an invalid colour when the palette has no such name.
QColor colorByName(const QString& name);
// The colour at index modulo 15; negative indices count back from the end.
QColor colorByIndex(int index);
