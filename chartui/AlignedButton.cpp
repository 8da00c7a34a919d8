/*
 * Paints the stored icon's pixmap itself over the base button, and widens the size hint by that
 * pixmap's width.
 */
#include "chartui/AlignedButton.h"

#include <QPainter>

AlignedButton::AlignedButton(QWidget* parent)
    : QPushButton(parent)
{
}

void AlignedButton::setIcon(const QIcon& icon)
{
    m_icon = icon;
    m_pixmap = icon.pixmap(iconSize(), QIcon::Normal, QIcon::Off);
    updateGeometry();
    update();
}

QSize AlignedButton::sizeHint() const
{
    const QSize base = QPushButton::sizeHint();
    return QSize(base.width() + m_pixmap.width(), qMax(base.height(), m_pixmap.height()));
}

void AlignedButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (m_icon.isNull())
        return;
    QPainter painter(this);
    // Five pixels in from the left edge, centred vertically by the icon size.
    painter.drawPixmap(QPoint(5, (height() - iconSize().height()) / 2), m_pixmap);
}
