#include "charts/PlotGrid.h"

#include "charts/Axis.h"
#include "charts/AxisMapping.h"

#include <QPainter>

namespace Charts {

namespace {

// Ticks further apart than twice this (pixels) get a minor line halfway between them.
constexpr double MinorHalfSpacing = 25.0;

} // namespace

PlotGrid::PlotGrid(const QString& name, QObject* parent)
    : Plot(GRID, name, false, parent)
{
}

Range PlotGrid::yRange(const Range&) const
{
    if (!yAxis())
        return Range{minY(), maxY(), QString()};
    return Range{yAxis()->minimum(), yAxis()->maximum(), QString()};
}

void PlotGrid::clearData() {}

void PlotGrid::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!xAxis() || !yAxis())
        return;
    const AxisMapping x(*xAxis());
    const AxisMapping y(*yAxis());
    if (!x.isUsable() || !y.isUsable())
        return;

    QPen major(majorColor(), 1, Qt::DashLine);
    major.setCosmetic(true);
    QPen minor = major;
    minor.setColor(minorColor());
    // The viewport's own rectangle: the x axis ends at its right edge, the y axis's minimum at
    // its bottom.
    const QRectF area(QPointF(0, 0), QPointF(xAxis()->p2().x(), yAxis()->p1().y()));

    painter->save();
    // Ticks ascend in value, so their y descends on screen: the previous tick lies below.
    double previous = 0.0;
    for (const double value : yAxis()->tickGenerator().values()) {
        const double py = y.toPixel(value);
        if (area.top() < py && py < area.bottom()) {
            painter->setPen(major);
            painter->drawLine(QPointF(area.left(), py), QPointF(area.right(), py));
        }
        const double half = (previous - py) / 2;
        const double between = py + half; // halfway to the previous tick
        if (half > MinorHalfSpacing && area.top() < between && between < area.bottom()) {
            painter->setPen(minor);
            painter->drawLine(QPointF(area.left(), between), QPointF(area.right(), between));
        }
        previous = py;
    }

    previous = 0.0; // before the first tick the minor line halves the way from the left edge
    for (const double value : xAxis()->tickGenerator().values()) {
        const double px = x.toPixel(value);
        if (area.left() < px && px < area.right()) {
            painter->setPen(major);
            painter->drawLine(QPointF(px, area.bottom()), QPointF(px, area.top()));
        }
        const double half = (px - previous) / 2;
        const double between = px - half;
        if (half > MinorHalfSpacing && area.left() < between && between < area.right()) {
            painter->setPen(minor);
            painter->drawLine(QPointF(between, area.bottom()), QPointF(between, area.top()));
        }
        previous = px;
    }
    painter->restore();
}

} // namespace Charts
