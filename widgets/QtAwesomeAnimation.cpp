/*
 * Rotates a glyph over time. The first setup() call, made from a painting glyph painter, starts a
 * repeating timer. Each tick advances the angle by the step and asks the widget to repaint, and
 * that repaint calls setup() again to turn the painter by the new angle.
 */
#include "widgets/QtAwesomeAnimation.h"

#include <QPainter>
#include <QRect>
#include <QTimer>
#include <QWidget>

QtAwesomeAnimation::QtAwesomeAnimation(QWidget* widget, int interval, int step)
    : QObject(widget)
    , m_widget(widget)
    , m_interval(interval)
    , m_step(step)
{
}

void QtAwesomeAnimation::setup(QPainter& painter, const QRect& rect)
{
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &QtAwesomeAnimation::update);
        m_timer->start(m_interval);
    }
    const QPointF centre = QRectF(rect).center();
    painter.translate(centre);
    painter.rotate(m_angle);
    painter.translate(-centre);
}

bool QtAwesomeAnimation::isRunning() const
{
    return m_timer && m_timer->isActive();
}

void QtAwesomeAnimation::update()
{
    // Kept in [0, 360) for negative steps too.
    m_angle = ((m_angle + m_step) % 360 + 360) % 360;
    // The QPointer becomes null once the widget is destroyed.
    if (m_widget)
        m_widget->update();
}
