/*
 * The plotting area of a chart. It paints its plots in order under a clip to its own rectangle and
 * draws a rubber band on top. It turns input into requests: each press, release and hover goes
 * first to the plots, and only when none accepts does the viewport itself pan with the left button
 * or start a zoom rectangle. Panning is kept in m_panAnchor, with (0, 0) meaning idle, and the
 * rectangle in m_rubberBand. Emitting transformationChanged() repaints at once.
 */
#include "charts/GraphicsViewport.h"

#include "charts/PinchZoom.h"
#include "charts/Plot.h"

#include <QGestureEvent>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QPainter>
#include <QPinchGesture>

#include <cmath>

namespace Charts {

namespace {

// An anchor within this distance of (0, 0) counts as no pan under way.
constexpr double PanEpsilon = 1e-12;

// Offers the event to each plot in turn until one accepts it.
template <typename Event>
bool offerToPlots(const QVector<Plot*>& plots, Event* event, void (Plot::*handler)(Event*))
{
    // Cleared first, because an event may arrive already accepted; otherwise the first plot would
    // seem to take it even when it ignored it.
    event->setAccepted(false);
    for (Plot* plot : plots) {
        (plot->*handler)(event);
        if (event->isAccepted())
            return true;
    }
    return false;
}

} // namespace

GraphicsViewport::GraphicsViewport(QGraphicsItem* parent)
    : QGraphicsWidget(parent)
{
    Axis::registerPositionListType();
    setAcceptHoverEvents(true);
    grabGesture(Qt::PinchGesture);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A direct connection, so each request to repaint is queued as soon as the signal is emitted.
    connect(
        this, &GraphicsViewport::transformationChanged, this, [this] { QGraphicsWidget::update(); },
        Qt::DirectConnection);
}

void GraphicsViewport::appendPlot(Plot* plot)
{
    m_plots.append(plot);
    // Plots may be owned elsewhere: never keep a dangling one to paint.
    // By the time destroyed() comes the object is no longer a Plot: compare the pointer only.
    connect(plot, &QObject::destroyed, this, [this, plot] { m_plots.removeAll(plot); });
}

bool GraphicsViewport::removePlot(Plot* plot)
{
    const int index = m_plots.indexOf(plot);
    if (index < 0)
        return false;
    m_plots.remove(index);
    // Every copy of the plot shares the destroyed() connection, so it is only dropped once no copy
    // is left.
    if (!m_plots.contains(plot))
        disconnect(plot, &QObject::destroyed, this, nullptr);
    return true;
}

void GraphicsViewport::setPlots(const QVector<Plot*>& plots)
{
    // Disconnects the old plots first, so a plot that appears in both lists does not get a second
    // destroyed() handler.
    clearPlots();
    for (Plot* plot : plots)
        appendPlot(plot);
}

bool GraphicsViewport::movePlot(int from, int to)
{
    if (from < 0 || from >= m_plots.size() || to < 0 || to >= m_plots.size())
        return false;
    m_plots.move(from, to);
    QGraphicsWidget::update();
    return true;
}

void GraphicsViewport::clearPlots()
{
    // Without this, a plot destroyed later would still run removeAll() on a list it no longer
    // belongs to.
    for (Plot* plot : qAsConst(m_plots))
        disconnect(plot, &QObject::destroyed, this, nullptr);
    m_plots.clear();
}

void GraphicsViewport::updateSceneRect(QRectF)
{
    emit transformationChanged();
}

void GraphicsViewport::setGeometry(const QRectF& rect)
{
    // Must come before m_rect changes, since boundingRect() returns m_rect.
    prepareGeometryChange();
    QGraphicsWidget::setGeometry(rect);
    // The stored geometry is bounded by the size hints.
    m_rect = QRectF(QPointF(0, 0), geometry().size());
}

QSizeF GraphicsViewport::sizeHint(Qt::SizeHint which, const QSizeF& constraint) const
{
    switch (which) {
    case Qt::MinimumSize:
        return QSizeF(100, 100);
    case Qt::PreferredSize:
        // The current size is preferred, so a layout keeps the viewport as it is until something
        // else forces a change.
        return m_rect.size();
    case Qt::MaximumSize:
        return QSizeF(10000, 10000);
    default:
        return constraint;
    }
}

void GraphicsViewport::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    painter->save();
    painter->setClipRect(m_rect, Qt::ReplaceClip);
    for (Plot* plot : qAsConst(m_plots)) {
        if (plot->isVisible())
            plot->paint(painter, option, widget);
    }
    if (m_rubberBand) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QColor(48, 48, 48, 255));
        painter->drawRect(*m_rubberBand);
    }
    emit afterPaint(painter);
    painter->restore();
}

bool GraphicsViewport::isPanning() const
{
    return std::abs(m_panAnchor.x()) > PanEpsilon || std::abs(m_panAnchor.y()) > PanEpsilon;
}

void GraphicsViewport::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Plots get the press first; the viewport pans or starts a band only when none of them accepts
    // it.
    if (!offerToPlots(m_plots, event, &Plot::mousePressEvent)) {
        const bool bandWithShift = m_shiftDragZooms && event->button() == Qt::LeftButton
                                   && (event->modifiers() & Qt::ShiftModifier);
        if (event->button() == Qt::LeftButton && !bandWithShift) {
            m_panAnchor = event->pos();
            event->accept();
        } else if (event->button() == Qt::MiddleButton || bandWithShift) {
            m_rubberBand = QRectF(event->pos(), event->pos());
            event->accept();
        }
    }
    emit transformationChanged();
}

void GraphicsViewport::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (isPanning()) {
        // The anchor moves to each new position, so every move sends only the step since the
        // previous one.
        const QPointF delta = event->pos() - m_panAnchor;
        emit translationRequested(delta, allSides());
        m_panAnchor = event->pos();
    }
    if (m_rubberBand) {
        m_rubberBand->setBottomRight(event->pos());
        QGraphicsWidget::update();
    }
    // Every plot sees each move, whether or not one of them accepted the press.
    for (Plot* plot : qAsConst(m_plots))
        plot->mouseMoveEvent(event);
}

void GraphicsViewport::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // Any release ends a pan, whichever button started it.
    m_panAnchor = QPointF(0, 0);
    offerToPlots(m_plots, event, &Plot::mouseReleaseEvent);
    if (m_rubberBand) {
        const QRectF band = m_rubberBand->normalized();
        m_rubberBand.reset();
        // A click without movement (or a drag along one line) encloses no area to fit.
        if (band.width() > 0.0 && band.height() > 0.0)
            emit fitInViewRequested(band, allSides());
    }
    emit transformationChanged();
}

void GraphicsViewport::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // Without doubleClickFits, or with another button, the base class handles the double click.
    if (!m_doubleClickFits || event->button() != Qt::LeftButton) {
        QGraphicsWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The first click of the pair started a pan; the second ends nothing else.
    m_panAnchor = QPointF(0, 0);
    event->accept();
    emit autoscaleRequested();
}

void GraphicsViewport::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    // Shift limits the zoom to the left and right axes, Control to the top and bottom ones; with
    // neither, all four sides zoom.
    QVector<Axis::Position> sides = allSides();
    if (event->modifiers() & Qt::ShiftModifier)
        sides = {Axis::LEFT, Axis::RIGHT};
    else if (event->modifiers() & Qt::ControlModifier)
        sides = {Axis::TOP, Axis::BOTTOM};
    // Turning the wheel away from the user (positive delta) zooms in.
    const double factor = event->delta() < 1 ? 1.1 : 0.9;
    // Zooms about the cursor, with factor 0.9 for a positive delta and 1.1 otherwise, which
    // includes a delta of zero.
    emit zoomRequested(factor, event->pos(), sides);
    event->accept();
}

void GraphicsViewport::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    emit onHoverChange(true);
}

void GraphicsViewport::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    emit onHoverChange(false);
}

void GraphicsViewport::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    offerToPlots(m_plots, event, &Plot::hoverMoveEvent);
    emit onHover(event);
}

bool GraphicsViewport::sceneEvent(QEvent* event)
{
    if (event->type() != QEvent::Gesture)
        return QGraphicsWidget::sceneEvent(event);

    auto* gestureEvent = static_cast<QGestureEvent*>(event);
    auto* pinch = static_cast<QPinchGesture*>(gestureEvent->gesture(Qt::PinchGesture));
    if (!pinch)
        return QGraphicsWidget::sceneEvent(event);
    // Accepted even when PinchZoom::of() yields nothing, so the pinch is used up without a zoom.
    if (const std::optional<PinchZoom> zoom = PinchZoom::of(*pinch, *this))
        emit zoomRequested(zoom->factor, zoom->centre, allSides());
    gestureEvent->accept(pinch);
    return true;
}

} // namespace Charts
