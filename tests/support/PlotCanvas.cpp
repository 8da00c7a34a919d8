/*
 * Puts the bottom axis just below a viewport and the left axis just left of it, gives both to a
 * plot, and paints the plot into an image of the viewport's size.
 */
#include "tests/support/PlotCanvas.h"

#include "charts/Plot.h"

#include <QPainter>

PlotCanvas::PlotCanvas(int width, int height)
    : width(width)
    , height(height)
{
    // For a viewport 200 high the bottom axis is a 30-pixel strip from y 200 to 230, and the left
    // axis a 60-pixel strip from x -60 to 0.
    x.setGeometry(QRectF(0, height, width, 30));
    y.setGeometry(QRectF(-60, 0, 60, height));
}

void PlotCanvas::attach(Charts::Plot& plot)
{
    plot.setXAxis(&x);
    plot.setYAxis(&y);
}

QImage PlotCanvas::render(Charts::Plot& plot) const
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(background());
    QPainter painter(&image);
    // Paints with no style option and no widget.
    plot.paint(&painter, nullptr, nullptr);
    return image;
}
