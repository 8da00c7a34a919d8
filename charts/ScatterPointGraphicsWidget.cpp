#include "charts/ScatterPointGraphicsWidget.h"

#include "charts/GraphicsTextWidget.h"

#include <QPainter>

namespace Charts {

namespace {

// The marker is centred this far from the left edge; the label starts at LabelOffset.
constexpr double MarkerCentre = 6.0;
constexpr double LabelOffset = 15.0;

} // namespace

ScatterPointGraphicsWidget::ScatterPointGraphicsWidget(QGraphicsItem* parent)
    : QGraphicsWidget(parent)
    , m_label(new GraphicsTextWidget(this))
{
    m_label->setPos(LabelOffset, 0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ScatterPointGraphicsWidget::setPoint(const ScatterPoint& point)
{
    m_point = point;
    m_label->setText(point.label);
    updateGeometry();
    update();
}

void ScatterPointGraphicsWidget::setFont(const QFont& font)
{
    QGraphicsWidget::setFont(font);
    m_label->setFont(font);
    updateGeometry();
}

void ScatterPointGraphicsWidget::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // The label widget shows the text; the marker alone is drawn here, centred on the label's
    // first line.
    ScatterPoint marker = m_point;
    marker.label.clear();
    marker.x = MarkerCentre;
    marker.y = m_label->size().height() / 2;

    // A filled marker is drawn by its fill alone: an outline in the same colour would only
    // grow it by a pixel to the right and below (a stroked shape is its size plus the pen).
    if (marker.isFilled()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QBrush(marker.colour, Qt::SolidPattern));
    } else {
        painter->setPen(QPen(marker.colour));
        painter->setBrush(Qt::NoBrush);
    }
    marker.draw(painter);
}

QSizeF ScatterPointGraphicsWidget::sizeHint(Qt::SizeHint which, const QSizeF& constraint) const
{
    switch (which) {
    case Qt::MinimumSize:
        return QSizeF(10, 10);
    case Qt::PreferredSize: {
        const QSizeF label = m_label->effectiveSizeHint(Qt::PreferredSize);
        return QSizeF(label.width() + LabelOffset, label.height());
    }
    case Qt::MaximumSize:
        return QSizeF(400, 1000);
    default:
        return constraint;
    }
}

} // namespace Charts
