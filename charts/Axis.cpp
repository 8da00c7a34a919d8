#include "charts/Axis.h"

#include "charts/AxisMapping.h"
#include "charts/PinchZoom.h"

#include <QGestureEvent>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QMetaType>
#include <QPainter>
#include <QPinchGesture>

#include <cmath>

namespace Charts {

namespace {

// Ticks asked of the generator at each paint.
constexpr quint64 TickCount = 11;

} // namespace

void Axis::registerPositionListType()
{
    static const int id = qRegisterMetaType<QVector<Charts::Axis::Position>>("QVector<Charts::Axis::Position>");
    Q_UNUSED(id)
}

Axis::Axis(Position position, QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , m_position(position)
{
    registerPositionListType();
    setGraphicsItem(this);
    if (isVertical())
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    grabGesture(Qt::PinchGesture);
}

void Axis::setMinimum(double minimum)
{
    m_minimum = minimum;
}

void Axis::setMaximum(double maximum)
{
    m_maximum = maximum;
}

void Axis::setRange(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

void Axis::setLabelFont(const QFont& font)
{
    m_labelFont = font;
    update();
}

QRectF Axis::boundingRect() const
{
    return QRectF(QPointF(0, 0), geometry().size());
}

void Axis::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setPen(QColor(0, 0, 0, 255));
    painter->drawLine(m_p1, m_p2);

    m_tickGenerator.setStart(m_minimum);
    m_tickGenerator.setEnd(m_maximum);
    m_tickGenerator.setCount(TickCount);
    m_tickGenerator.generate();

    const QPointF along = m_p2 - m_p1;
    const double manhattan = std::abs(along.x()) + std::abs(along.y());
    // A zero-width range or a collapsed line has no place for any tick: draw the line only.
    if (!AxisMapping::isUsableRange(m_minimum, m_maximum) || manhattan == 0.0)
        return;
    const QPointF n = QPointF(-along.y(), along.x()) / manhattan * m_tickLength;

    const double low = std::min(m_minimum, m_maximum);
    const double high = std::max(m_minimum, m_maximum);
    const double width = m_labelBox.width();
    const double height = m_labelBox.height();
    painter->setFont(m_labelFont);
    for (const double v : m_tickGenerator.values()) {
        if (v < low || v > high)
            continue;
        const double t = (v - m_minimum) / (m_maximum - m_minimum);
        const QPointF p = m_p1 + t * along;
        const QString label = QString::number(v, 'g', 6);
        switch (m_position) {
        case LEFT:
            painter->drawText(QRectF(p.x() - n.x() - (width + 5), p.y() - n.y() - height / 2, width, height),
                              Qt::AlignRight | Qt::AlignVCenter, label);
            painter->drawLine(p - n, p);
            break;
        case RIGHT:
            painter->drawText(QRectF(p.x() + 2 * n.x() + 5, p.y() + 2 * n.y() - height / 2, width, height),
                              Qt::AlignLeft | Qt::AlignVCenter, label);
            painter->drawLine(p, p + n);
            break;
        case BOTTOM:
            painter->drawText(QRectF(p.x() + n.x() - width / 2, p.y() + n.y(), width, height),
                              Qt::AlignHCenter | Qt::AlignTop, label);
            painter->drawLine(p + n, p);
            break;
        case TOP:
            painter->drawText(QRectF(p.x() - 2 * n.x() - width / 2, p.y() - 2 * n.y() - height, width, height),
                              Qt::AlignHCenter | Qt::AlignBottom, label);
            painter->drawLine(p - n, p);
            break;
        }
    }
}

void Axis::setGeometry(const QRectF& rect)
{
    prepareGeometryChange();
    setPos(rect.topLeft());
    // The stored geometry is bounded by the size hints; the end points follow what is stored so
    // that they always lie inside the item.
    QGraphicsLayoutItem::setGeometry(rect);
    const double w = geometry().width();
    const double h = geometry().height();
    // The minimum sits at the bottom or left, and the line on the side facing the viewport.
    switch (m_position) {
    case LEFT:
        m_p1 = QPointF(w, h);
        m_p2 = QPointF(w, 0);
        break;
    case RIGHT:
        m_p1 = QPointF(0, h);
        m_p2 = QPointF(0, 0);
        break;
    case BOTTOM:
        m_p1 = QPointF(0, 0);
        m_p2 = QPointF(w, 0);
        break;
    case TOP:
        m_p1 = QPointF(0, h);
        m_p2 = QPointF(w, h);
        break;
    }
}

QSizeF Axis::sizeHint(Qt::SizeHint which, const QSizeF& constraint) const
{
    const double across = isVertical() ? 2 * m_tickLength + m_labelBox.width() : 2 * m_tickLength + m_labelBox.height();
    switch (which) {
    case Qt::MinimumSize:
        return isVertical() ? QSizeF(across, 100) : QSizeF(100, across);
    case Qt::PreferredSize:
        return geometry().size();
    case Qt::MaximumSize:
        return isVertical() ? QSizeF(across, 100000) : QSizeF(100000, across);
    default:
        return constraint;
    }
}

bool Axis::sceneEvent(QEvent* event)
{
    if (event->type() != QEvent::Gesture)
        return QGraphicsObject::sceneEvent(event);

    auto* gestureEvent = static_cast<QGestureEvent*>(event);
    auto* pinch = static_cast<QPinchGesture*>(gestureEvent->gesture(Qt::PinchGesture));
    if (!pinch)
        return false;
    if (const std::optional<PinchZoom> zoom = PinchZoom::of(*pinch, *this))
        emit zoomRequested(zoom->factor, zoom->centre, ownPosition());
    return true;
}

void Axis::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    m_dragging = true;
    m_lastMousePosition = event->pos();
    event->accept();
}

void Axis::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_dragging)
        return;
    const QPointF delta = event->pos() - m_lastMousePosition;
    m_lastMousePosition = event->pos();
    emit translationRequested(delta, ownPosition());
}

void Axis::mouseReleaseEvent(QGraphicsSceneMouseEvent*)
{
    m_dragging = false;
}

void Axis::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    // Turning the wheel away from the user (positive delta) narrows the range around the pointer.
    const double factor = event->delta() < 0 ? 1.1 : 0.9;
    const QPointF point = isVertical() ? QPointF(0, static_cast<int>(event->pos().y()))
                                       : QPointF(static_cast<int>(event->pos().x()), 0);
    emit zoomRequested(factor, point, ownPosition());
    event->accept();
}

} // namespace Charts
