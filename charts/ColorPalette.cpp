/*
 * Keeps the palette as one constant table of names and RGB values; each lookup reads that table,
 * so its order decides both the name list and which colour an index gives.
 */
#include "charts/ColorPalette.h"

#include <iterator>

namespace {

struct NamedColor
{
    const char* name;
    int red;
    int green;
    int blue;
};

constexpr NamedColor Palette[] = {
    {"black", 0, 0, 0},           {"red", 255, 0, 0},           {"green", 5, 217, 5},
    {"blue", 0, 0, 255},          {"magenta", 255, 0, 255},     {"yelloworange", 245, 202, 0},
    {"cyan", 10, 223, 223},       {"blueviolet", 138, 43, 226}, {"brown", 165, 42, 42},
    {"burlywood", 222, 184, 135}, {"cadetblue", 95, 158, 160},  {"orange", 255, 165, 0},
    {"turqoise", 64, 224, 208},   {"violet", 238, 130, 238},    {"yellowgreen", 154, 205, 50},
};
constexpr int PaletteSize = static_cast<int>(std::size(Palette));

QColor toColor(const NamedColor& entry)
{
    return QColor(entry.red, entry.green, entry.blue, 255);
}

} // namespace

QStringList colorNames()
{
    // The list is built once, on the first call, and the same copy is returned afterwards.
    static const QStringList names = [] {
        QStringList list;
        for (const NamedColor& entry : Palette)
            list.append(QString::fromLatin1(entry.name));
        return list;
    }();
    return names;
}

QColor colorByName(const QString& name)
{
    // The table's names are all lower case, so lowering the key lets "Red" match "red".
    const QString key = name.toLower();
    for (const NamedColor& entry : Palette) {
        if (key == QLatin1String(entry.name))
            return toColor(entry);
    }
    return QColor();
}

QColor colorByIndex(int index)
{
    // C++ `%` keeps the sign of a negative index, so the period is added and `%` applied again: -1
    // gives (-1 + 15) % 15 = 14, the last entry, and 16 gives 1.
    const int wrapped = ((index % PaletteSize) + PaletteSize) % PaletteSize;
    return toColor(Palette[wrapped]);
}
