#include "host/window/MapOverlay.h"

#include <QGraphicsWidget>
#include <QPainter>

#include <cmath>

MapOverlay::MapOverlay(QGraphicsObject* plottingArea, Mapping mapping)
    : QGraphicsObject(plottingArea)
    , m_mapping(std::move(mapping))
{
    setObjectName(QStringLiteral("mapOverlay"));
    // Above the plots, which the area paints itself; pointer events go to the area as before.
    setZValue(1000);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    m_bounds = plottingArea->boundingRect();
    if (auto* widget = qobject_cast<QGraphicsWidget*>(plottingArea))
        connect(widget, &QGraphicsWidget::geometryChanged, this, &MapOverlay::areaResized);
}

void MapOverlay::areaResized()
{
    // Told while the area's geometry changes, before the area's own rectangle follows: its new
    // size is the one to take.
    auto* area = qobject_cast<QGraphicsWidget*>(parentObject());
    if (!area)
        return;
    prepareGeometryChange();
    m_bounds = QRectF(QPointF(0, 0), area->size());
    update();
}

void MapOverlay::setMarks(const QVector<Mark>& marks)
{
    m_marks = marks;
    update();
}

void MapOverlay::setSelection(const QVector<QRectF>& areas)
{
    m_selection = areas;
    update();
}

void MapOverlay::setRubberBand(const std::optional<QRectF>& area)
{
    m_rubberBand = area;
    update();
}

QRectF MapOverlay::toPixels(const QRectF& area) const
{
    if (!m_mapping)
        return QRectF();
    const QPointF a = m_mapping(area.topLeft());
    const QPointF b = m_mapping(area.bottomRight());
    if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y()))
        return QRectF();
    return QRectF(a, b).normalized();
}

QRectF MapOverlay::boundingRect() const
{
    return m_bounds;
}

void MapOverlay::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_marks.isEmpty() && m_selection.isEmpty() && !m_rubberBand)
        return;
    painter->save();
    painter->setClipRect(m_bounds);
    painter->setBrush(Qt::NoBrush);
    // Selections in two dashed pens, dark over light, so they show on any colour of the map.
    for (const QRectF& area : qAsConst(m_selection)) {
        const QRectF pixels = toPixels(area);
        if (pixels.isEmpty())
            continue;
        painter->setPen(QPen(Qt::white, 3));
        painter->drawRect(pixels);
        painter->setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter->drawRect(pixels);
    }
    if (m_rubberBand) {
        const QRectF pixels = toPixels(*m_rubberBand);
        painter->setPen(QPen(QColor(48, 48, 48), 1, Qt::DashLine));
        painter->drawRect(pixels);
    }
    // A pinned cell: a white halo around an outline in the pin's colour, at least a few pixels
    // wide when the cells are small.
    for (const Mark& mark : qAsConst(m_marks)) {
        QRectF pixels = toPixels(mark.area);
        if (!pixels.isValid())
            continue;
        const QPointF centre = pixels.center();
        pixels.setWidth(std::max(pixels.width(), 6.0));
        pixels.setHeight(std::max(pixels.height(), 6.0));
        pixels.moveCenter(centre);
        painter->setPen(QPen(Qt::white, 5));
        painter->drawRect(pixels);
        painter->setPen(QPen(mark.colour, 3));
        painter->drawRect(pixels);
    }
    painter->restore();
}
