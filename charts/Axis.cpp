/*
 * Draws one side of a chart as a layout-managed graphics item: an axis line with ticks and labels
 * spanning m_minimum to m_maximum. setGeometry puts the line's end points inside the item
 * according to its position. Every change of range, font or geometry goes through updateLabels,
 * which fits ticks and labels to the line's length and emits commonLabelChanged when the shared
 * label text changes. paint draws those labels and hands the chosen ticks to m_tickGenerator for
 * the grid. Drags, wheel turns and pinches never change the range here; they emit
 * translationRequested or zoomRequested with ownPosition() for a listener to apply.
 */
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

// Ticks asked of the generator where no labels are drawn.
constexpr quint64 TickCount = 11;

} // namespace

void Axis::registerPositionListType()
{
    // The static local makes the registration run once per process however many axes are built; it
    // lets QVector<Axis::Position> pass through QVariant and queued signals.
    static const int id = qRegisterMetaType<QVector<Charts::Axis::Position>>("QVector<Charts::Axis::Position>");
    Q_UNUSED(id)
}

Axis::Axis(Position position, QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , m_position(position)
{
    registerPositionListType();
    setGraphicsItem(this);
    // Vertical axes have a fixed width and stretch in height; horizontal axes are the reverse. The
    // fixed extent comes from sizeHint.
    if (isVertical())
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    grabGesture(Qt::PinchGesture);
    updateLabels();
}

// Setting the two ends one at a time recomputes labels twice, and the range may be unusable in
// between; updateLabels handles that case by emptying the labels.
void Axis::setMinimum(double minimum)
{
    m_minimum = minimum;
    updateLabels();
}

void Axis::setMaximum(double maximum)
{
    m_maximum = maximum;
    updateLabels();
}

void Axis::setRange(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    updateLabels();
}

void Axis::setLabelFont(const QFont& font)
{
    m_labelFont = font;
    updateLabels();
    update();
}

void Axis::updateLabels()
{
    // The previous common text is kept so the signal fires only on an actual change.
    const QString before = m_labels.common;
    const QPointF along = m_p2 - m_p1;
    // setGeometry keeps the line horizontal or vertical, so this Manhattan length equals its pixel
    // length; a left axis 400 high gives 400.
    const double length = std::abs(along.x()) + std::abs(along.y());
    // With no usable range or a zero-length line, ticks are still generated over the raw range so
    // the grid has values, but no labels are kept.
    if (!AxisMapping::isUsableRange(m_minimum, m_maximum) || length == 0.0) {
        m_chosenTicks.setStart(m_minimum);
        m_chosenTicks.setEnd(m_maximum);
        m_chosenTicks.setCount(TickCount);
        m_chosenTicks.generate();
        m_labels = TickLabels();
    } else {
        // TickLabels::make chooses ticks into m_chosenTicks and their texts to fit the line
        // length, orientation, font metrics and label box width.
        m_labels = TickLabels::make(m_chosenTicks, m_minimum, m_maximum, length, isVertical(),
                                    QFontMetricsF(m_labelFont), m_labelBox.width());
    }
    if (m_labels.common != before)
        emit commonLabelChanged(m_labels.common);
}

QRectF Axis::boundingRect() const
{
    return QRectF(QPointF(0, 0), geometry().size());
}

void Axis::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setPen(QColor(0, 0, 0, 255));
    painter->drawLine(m_p1, m_p2);
    // What the grid draws at from now on.
    m_tickGenerator = m_chosenTicks;

    const QPointF along = m_p2 - m_p1;
    const double manhattan = std::abs(along.x()) + std::abs(along.y());
    // A zero-width range or a collapsed line has no place for any tick: draw the line only.
    if (!AxisMapping::isUsableRange(m_minimum, m_maximum) || manhattan == 0.0)
        return;
    // The perpendicular to the line, scaled to m_tickLength. For an axis-aligned line the
    // Manhattan length is the true length; a bottom axis with along (w, 0) gives n = (0,
    // m_tickLength), pointing down.
    const QPointF n = QPointF(-along.y(), along.x()) / manhattan * m_tickLength;

    // A label of a horizontal axis may be wider than the box: the ticks were chosen so that it
    // stays clear of its neighbours.
    const double width = isVertical() ? m_labelBox.width()
                                      : std::max(m_labelBox.width(), std::ceil(m_labels.widest) + 2);
    const double height = m_labelBox.height();
    painter->setFont(m_labelFont);
    for (int i = 0; i < m_labels.values.size(); ++i) {
        const double v = m_labels.values.at(i);
        // Fraction along the line from the minimum end; a range of 0 to 10 with v = 2.5 gives t =
        // 0.25.
        const double t = (v - m_minimum) / (m_maximum - m_minimum);
        const QPointF p = m_p1 + t * along;
        const QString& label = m_labels.texts.at(i);
        // Each case puts the tick on the side of the line away from the viewport and the label
        // beyond it, aligned toward the tick.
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
    // Width and height are read back from geometry() rather than from rect, because the stored
    // geometry was clamped to the size hints.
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
    updateLabels();
}

QSizeF Axis::sizeHint(Qt::SizeHint which, const QSizeF& constraint) const
{
    // The fixed extent is two tick lengths plus the label box, for example 2 * 5 + 40 = 50 for a
    // vertical axis with a 40-wide box. PreferredSize returns the current size, so the layout
    // keeps whatever it last gave.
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
    // Non-gesture events go to the base class, so the mouse and wheel handlers below still run.
    if (event->type() != QEvent::Gesture)
        return QGraphicsObject::sceneEvent(event);

    auto* gestureEvent = static_cast<QGestureEvent*>(event);
    auto* pinch = static_cast<QPinchGesture*>(gestureEvent->gesture(Qt::PinchGesture));
    if (!pinch)
        return false;
    // If PinchZoom::of yields no zoom, the gesture event is still consumed.
    if (const std::optional<PinchZoom> zoom = PinchZoom::of(*pinch, *this))
        emit zoomRequested(zoom->factor, zoom->centre, ownPosition());
    return true;
}

void Axis::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    m_dragging = true;
    m_lastMousePosition = event->pos();
    // Accepting the press makes this item the scene's mouse grabber, so the move and release
    // events come here.
    event->accept();
}

void Axis::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_dragging)
        return;
    // The delta is measured from the previous move, not from the press, so each signal carries an
    // incremental shift.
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
    // The pointer is truncated to whole pixels and its other coordinate set to zero, so only the
    // position along the axis counts.
    const QPointF point = isVertical() ? QPointF(0, static_cast<int>(event->pos().y()))
                                       : QPointF(static_cast<int>(event->pos().x()), 0);
    emit zoomRequested(factor, point, ownPosition());
    event->accept();
}

} // namespace Charts
