/*
 * Implements the base layer's shared state. The setters for name, visibility and colour emit their
 * change signal only when the value really changes. The drawn ranges fall back to the data bounds,
 * and the y one to yRange(). The pointer handlers do nothing by default. setBounds() stores the
 * four bounds that the getters return.
 */
#include "charts/Plot.h"

#include <limits>

namespace Charts {

Plot::Plot(int plotType, const QString& name, bool colorable, QObject* parent)
    : QObject(parent)
    , m_minX(std::numeric_limits<double>::max())
    , m_maxX(std::numeric_limits<double>::min())
    , m_minY(std::numeric_limits<double>::max())
    , m_maxY(std::numeric_limits<double>::min())
    , m_plotType(plotType)
    , m_name(name)
    , m_colorable(colorable)
{
}

// Equal values return early, so listeners never hear a signal for a set that changed nothing.
void Plot::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged(m_name);
}

void Plot::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    emit visibleChanged(m_visible);
}

void Plot::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged(m_color);
}

Range Plot::drawnXRange() const
{
    // An empty name, as the range carries only the bounds.
    return Range{minX(), maxX(), QString()};
}

Range Plot::drawnYRange(const Range& xRange) const
{
    return yRange(xRange);
}

double Plot::minX() const
{
    return m_minX;
}

double Plot::maxX() const
{
    return m_maxX;
}

double Plot::minY() const
{
    return m_minY;
}

double Plot::maxY() const
{
    return m_maxY;
}

// Empty defaults: a subclass overrides only the events it handles.
void Plot::mouseMoveEvent(QGraphicsSceneMouseEvent*) {}
void Plot::mousePressEvent(QGraphicsSceneMouseEvent*) {}
void Plot::mouseReleaseEvent(QGraphicsSceneMouseEvent*) {}
void Plot::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*) {}
void Plot::wheelEvent(QGraphicsSceneWheelEvent*) {}
void Plot::hoverMoveEvent(QGraphicsSceneHoverEvent*) {}

// Stores the bounds exactly as given, without ordering them or emitting any signal.
void Plot::setBounds(double minX, double maxX, double minY, double maxY)
{
    m_minX = minX;
    m_maxX = maxX;
    m_minY = minY;
    m_maxY = maxY;
}

} // namespace Charts
