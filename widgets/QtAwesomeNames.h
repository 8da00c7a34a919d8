#pragma once

#include "data/PlatformExport.h"

#include <QString>

// The Font Awesome 4.7 name table: every icon name of the font's stylesheet with its code point,
// hyphens removed ("eye-slash" is "eyeslash") and the one name that starts with a digit
// prefixed ("fa_500px"). The table is generated at build time from the stylesheet.
class PLATFORM_EXPORT QtAwesomeNames
{
public:
    struct Entry
    {
        const char* name;
        int character;
    };

    // In stylesheet order; aliases of one glyph are separate entries.
    static const Entry* begin();
    static const Entry* end();
    static int count();

    // The code point of a name, or -1.
    static int character(const QString& name);
};
