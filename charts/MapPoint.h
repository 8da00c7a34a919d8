#pragma once

#include <QColor>

#include <limits>

// One dataset row placed on the raster: its integral position, its value and its colour. A cell
// that no row fell on keeps the defaults: NaN everywhere and an invalid colour.
struct MapPoint
{
    double x = std::numeric_limits<double>::quiet_NaN();
    double y = std::numeric_limits<double>::quiet_NaN();
    double z = std::numeric_limits<double>::quiet_NaN();
    QColor colour;
};

// The raster holds millions of these and the mapping stages one per dataset row.
static_assert(sizeof(MapPoint) == 40, "MapPoint is sized into memory estimates");
