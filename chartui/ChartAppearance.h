#pragma once

#include <QVariantMap>

namespace Charts {
class ChartXY;
}

// What the chart settings dialog changes on a chart, as plain values a host can keep between
// runs: the fonts of the title, axis titles, axis labels and legends, the cursor information
// switch, and the plot layers' order, visibility and colour (by layer name). Keys: "titleFont",
// "xTitleFont", "yTitleFont", "xLabelFont", "yLabelFont", "legendFont" (QFont), "cursorInfo"
// (bool) and "layers" (a list of maps with "name", "visible" and "color").
class ChartAppearance
{
public:
    static QVariantMap of(Charts::ChartXY* chart);
    // Applies what `appearance` holds of the above; entries of the wrong type, and layers the
    // chart does not have, are passed over.
    static void apply(Charts::ChartXY* chart, const QVariantMap& appearance);
};
