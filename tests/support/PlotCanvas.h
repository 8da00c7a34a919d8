#pragma once

#include "charts/Axis.h"

#include <QColor>
#include <QImage>

namespace Charts {
class Plot;
}

// A bottom and a left axis around a viewport of width x height pixels, on which a plot paints
// into an image: along each axis the item coordinates are the viewport's, x growing rightwards
// and y upwards, as in a laid-out chart.
struct PlotCanvas
{
    static QColor background() { return Qt::white; }

    PlotCanvas(int width, int height);

    void attach(Charts::Plot& plot);
    // The plot painted over the background colour.
    QImage render(Charts::Plot& plot) const;

    int width;
    int height;
    Charts::Axis x{Charts::Axis::BOTTOM};
    Charts::Axis y{Charts::Axis::LEFT};
};
