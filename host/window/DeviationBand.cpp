/*
 * Draws a translucent filled area between a lower and an upper curve on a chart's axis pair.
 * setData trims both curves to the shorter length, records bounds covering every point and asks
 * for a redraw. yRange reports the vertical extent of the points inside an x window. paint maps
 * the points to pixels through each axis and fills them as one polygon.
 */
#include "host/window/DeviationBand.h"

#include "charts/Axis.h"
#include "charts/AxisMapping.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <limits>

DeviationBand::DeviationBand(QObject* parent)
    : Charts::Plot(Charts::Plot::RANGE, QStringLiteral("spread"), true, parent)
{
    // An alpha of 90 out of 255 keeps the line plots beneath the band visible through the fill.
    setColor(QColor(70, 130, 180, 90));
}

void DeviationBand::setData(const QVector<QPointF>& lower, const QVector<QPointF>& upper)
{
    const int n = std::min(lower.size(), upper.size());
    m_lower = lower.mid(0, n);
    m_upper = upper.mid(0, n);
    // The x bounds come from the first and last points, which relies on ascending x; the y bounds
    // come from the smallest and largest values of both curves. Empty input keeps the previous
    // bounds.
    if (n > 0) {
        double low = std::numeric_limits<double>::max(), high = std::numeric_limits<double>::lowest();
        for (int i = 0; i < n; ++i) {
            low = std::min({low, m_lower[i].y(), m_upper[i].y()});
            high = std::max({high, m_lower[i].y(), m_upper[i].y()});
        }
        setBounds(std::min(m_lower.front().x(), m_upper.front().x()), std::max(m_lower.back().x(), m_upper.back().x()),
                  low, high);
    }
    emit redrawRequest();
}

void DeviationBand::clearData()
{
    m_lower.clear();
    m_upper.clear();
    emit redrawRequest();
}

Range DeviationBand::yRange(const Range& xRange) const
{
    const double low = std::min(xRange.minimum, xRange.maximum);
    const double high = std::max(xRange.minimum, xRange.maximum);
    Range extent{std::numeric_limits<double>::max(), std::numeric_limits<double>::min(), QString()};
    bool found = false;
    // Points are picked by the lower curve's x, and the upper curve is read at the same index. The
    // window's ends may arrive in either order.
    for (int i = 0; i < m_lower.size(); ++i) {
        if (m_lower[i].x() < low || m_lower[i].x() > high)
            continue;
        const double a = std::min(m_lower[i].y(), m_upper[i].y());
        const double b = std::max(m_lower[i].y(), m_upper[i].y());
        extent.minimum = found ? std::min(extent.minimum, a) : a;
        extent.maximum = found ? std::max(extent.maximum, b) : b;
        found = true;
    }
    return extent;
}

void DeviationBand::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_lower.isEmpty() || !xAxis() || !yAxis())
        return;
    const Charts::AxisMapping x(*xAxis());
    const Charts::AxisMapping y(*yAxis());
    // An axis mapping that is not usable gives no pixel positions, so nothing is drawn.
    if (!x.isUsable() || !y.isUsable())
        return;
    // Along the lower edge and back along the upper one: one closed outline.
    QPolygonF outline;
    outline.reserve(m_lower.size() * 2);
    for (const QPointF& p : qAsConst(m_lower))
        outline << QPointF(x.toPixel(p.x()), y.toPixel(p.y()));
    for (int i = m_upper.size() - 1; i >= 0; --i)
        outline << QPointF(x.toPixel(m_upper[i].x()), y.toPixel(m_upper[i].y()));
    // save and restore hand the painter back with its pen and brush unchanged for whatever draws
    // next.
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(color());
    painter->drawPolygon(outline);
    painter->restore();
}
