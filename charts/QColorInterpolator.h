#pragma once

#include <QColor>

// Maps a value in [0, 1] to a colour; shared by the raster's colour model and its colour bar.
class QColorInterpolator
{
public:
    virtual QColor interpolate(double x) const = 0;
    virtual ~QColorInterpolator() = default;
};
