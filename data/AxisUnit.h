#pragma once

#include "data/PlatformExport.h"

#include <QString>

// The length unit a coordinate column is measured in, read from its name: "x_um", "X (µm)",
// "x [mm]", "pos_x_nm", "y / um", "x_um index" (an index column made from such a column). Shared
// by the node, which labels its scale bar with it, and the host, which decides from it whether a
// map is drawn at equal scale.
class PLATFORM_EXPORT AxisUnit
{
public:
    // The longest unit text accepted, from a name or from the user.
    static constexpr int maximumLength = 16;

    // The unit as it is printed ("µm" for um, micron, μm...), or an empty text when the name
    // names none. A bracketed text that is not a known length ("X (steps)") is taken as written,
    // so that two columns with the same bracketed unit still share it.
    static QString fromName(const QString& column);
    // The unit both names give, or an empty text when either gives none or they differ.
    static QString shared(const QString& xColumn, const QString& yColumn);
    // Why shared() gives no unit, in a user's words: X "x" and Y "y" share no unit by their
    // names (such as x_um and y_um).
    static QString noSharedUnitText(const QString& xColumn, const QString& yColumn);
    // How a unit the user gives is printed: known lengths as fromName prints them ("um" and
    // "micron" as "µm"), anything else trimmed, as given.
    static QString printed(const QString& unit);
    // An empty text when `unit` may label a scale bar (at most maximumLength characters, no
    // control characters), else why not.
    static QString check(const QString& unit);
};
