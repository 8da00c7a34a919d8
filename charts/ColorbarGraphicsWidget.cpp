#include "charts/ColorbarGraphicsWidget.h"

#include "charts/GraphicsTextWidget.h"
#include "charts/QColorInterpolator.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Charts {

namespace {

// Gap between the bar and its labels, pixels.
constexpr double LabelGap = 5.0;
// The bar starts this far down so that its top row lines up with the middle of the first label.
constexpr int BarOffset = 9;
// Beyond this the bar could not be drawn anyway; it keeps the row loop and the size finite.
constexpr double MaximumBarHeight = 100000.0;

} // namespace

ColorbarGraphicsWidget::ColorbarGraphicsWidget(QGraphicsItem* parent)
    : QGraphicsWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setLabelCount(3);
}

void ColorbarGraphicsWidget::setInterpolator(QColorInterpolator* interpolator)
{
    m_interpolator = interpolator;
    update();
}

void ColorbarGraphicsWidget::setMinimum(double minimum)
{
    m_values.setStart(minimum);
}

void ColorbarGraphicsWidget::setMaximum(double maximum)
{
    m_values.setEnd(maximum);
}

void ColorbarGraphicsWidget::setLabelCount(int count)
{
    count = std::max(count, 0);
    m_values.setCount(static_cast<quint64>(count));
    // Old labels go at the next event loop turn; until then they must not show.
    for (GraphicsTextWidget* label : qAsConst(m_labels)) {
        label->hide();
        label->deleteLater();
    }
    m_labels.clear();
    m_widestLabel = 0.0;
    for (int i = 0; i < count; ++i) {
        auto* label = new GraphicsTextWidget(this);
        label->setFont(font());
        label->setText(QString::number(m_values.value(count - 1 - i), 'g', 6));
        m_widestLabel = std::max(m_widestLabel, label->preferredWidth());
        m_labels.append(label);
    }
    placeLabels();
}

void ColorbarGraphicsWidget::setBarHeight(double height)
{
    m_barHeight = height > 0.0 ? static_cast<quint64>(std::min(height, MaximumBarHeight)) : 0;
    placeLabels();
}

void ColorbarGraphicsWidget::setFont(const QFont& font)
{
    QGraphicsWidget::setFont(font);
    m_widestLabel = 0.0;
    for (GraphicsTextWidget* label : qAsConst(m_labels)) {
        label->setFont(font);
        m_widestLabel = std::max(m_widestLabel, label->preferredWidth());
    }
    updateGeometry();
    update();
}

void ColorbarGraphicsWidget::placeLabels()
{
    const int count = m_labels.size();
    const double x = m_barWidth + LabelGap;
    const double height = static_cast<double>(m_barHeight);
    if (count == 1) {
        // A single label shows the minimum, so it stands where the minimum colour is.
        m_labels.first()->setPos(x, height);
    } else {
        for (int j = 0; j < count; ++j)
            m_labels.at(j)->setPos(x, height / (count - 1) * j);
    }
    updateGeometry();
    update();
}

void ColorbarGraphicsWidget::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!m_interpolator)
        return;
    const int width = static_cast<int>(m_barWidth);
    const int height = static_cast<int>(m_barHeight);
    for (int i = 0; i < height; ++i) {
        // Row 0 is the maximum.
        painter->setPen(m_interpolator->interpolate(1.0 - static_cast<double>(i) / height));
        painter->drawLine(0, i + BarOffset, width, i + BarOffset);
    }
}

QSizeF ColorbarGraphicsWidget::sizeHint(Qt::SizeHint which, const QSizeF& constraint) const
{
    switch (which) {
    case Qt::MinimumSize:
        return QSizeF(100, 100);
    case Qt::PreferredSize:
        return QSizeF(m_barWidth + LabelGap + m_widestLabel, static_cast<double>(m_barHeight) + 2 * BarOffset);
    case Qt::MaximumSize:
        return QSizeF(10000, 10000);
    default:
        return constraint;
    }
}

} // namespace Charts
