#include "charts/ColorbarGraphicsWidget.h"

#include "charts/ColorbarTicks.h"
#include "charts/GraphicsTextWidget.h"
#include "charts/QColorInterpolator.h"

#include <QGraphicsSceneResizeEvent>
#include <QPainter>
#include <QPolygonF>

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
    if (interpolator != m_sharedInterpolator.get())
        m_sharedInterpolator.reset();
    m_interpolator = interpolator;
    update();
}

void ColorbarGraphicsWidget::setSharedInterpolator(std::shared_ptr<QColorInterpolator> interpolator)
{
    m_sharedInterpolator = std::move(interpolator);
    setInterpolator(m_sharedInterpolator.get());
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
    if (m_niceTicks) {
        makeNiceLabels();
        return;
    }
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << QString::number(m_values.value(count - 1 - i), 'g', 6);
    replaceLabels(texts);
    placeLabels();
}

void ColorbarGraphicsWidget::replaceLabels(const QStringList& texts)
{
    // Old labels go at the next event loop turn; until then they must not show.
    for (GraphicsTextWidget* label : qAsConst(m_labels)) {
        label->hide();
        label->deleteLater();
    }
    m_labels.clear();
    m_widestLabel = 0.0;
    for (const QString& text : texts) {
        auto* label = new GraphicsTextWidget(this);
        label->setFont(font());
        label->setText(text);
        m_widestLabel = std::max(m_widestLabel, label->preferredWidth());
        m_labels.append(label);
    }
}

void ColorbarGraphicsWidget::setNiceTicks(bool nice)
{
    m_niceTicks = nice;
    setLabelCount(static_cast<int>(m_values.count()));
}

void ColorbarGraphicsWidget::setFollowsHeight(bool follows)
{
    m_followsHeight = follows;
    setSizePolicy(QSizePolicy::Fixed, follows ? QSizePolicy::Expanding : QSizePolicy::Preferred);
    updateGeometry();
}

void ColorbarGraphicsWidget::setClipped(bool low, bool high)
{
    m_clippedLow = low;
    m_clippedHigh = high;
    update();
}

void ColorbarGraphicsWidget::makeNiceLabels()
{
    // As many ticks as fit with a label's height and a half between their middles.
    GraphicsTextWidget probe;
    probe.setFont(font());
    probe.setText(QStringLiteral("0"));
    const double labelHeight = probe.preferredHeight();
    const double pitch = std::max(1.0, labelHeight * 1.5);
    const double height = static_cast<double>(m_barHeight);
    const double span = maximum() - minimum();
    // Fewer ticks until neighbours stand a label's height apart (the step is what the count
    // allows, so a count that fits the height may still crowd a short bar).
    ColorbarTicks ticks;
    for (int count = std::max(2, static_cast<int>(height / pitch) + 1); count >= 2; --count) {
        ticks = ColorbarTicks::make(minimum(), maximum(), count);
        bool apart = true;
        for (int i = 1; i < ticks.values.size() && span > 0.0; ++i)
            apart = apart && (ticks.values.at(i) - ticks.values.at(i - 1)) / span * height >= labelHeight;
        if (apart)
            break;
    }
    QStringList texts;
    m_tickValues.clear();
    for (int i = ticks.values.size() - 1; i >= 0; --i) {
        texts << ticks.texts.at(i);
        m_tickValues << ticks.values.at(i);
    }
    replaceLabels(texts);
    placeLabels();
}

void ColorbarGraphicsWidget::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    if (!m_followsHeight)
        return;
    const double height = std::max(0.0, event->newSize().height() - 2 * BarOffset);
    if (static_cast<quint64>(height) != m_barHeight)
        setBarHeight(height);
}

void ColorbarGraphicsWidget::setBarHeight(double height)
{
    m_barHeight = height > 0.0 ? static_cast<quint64>(std::min(height, MaximumBarHeight)) : 0;
    if (m_niceTicks)
        makeNiceLabels();
    else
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
    if (m_niceTicks && m_tickValues.size() == count) {
        // Each label's middle at its value's row (the 9-pixel offset lines middles up with rows).
        const double span = maximum() - minimum();
        for (int j = 0; j < count; ++j) {
            const double place = span > 0.0 ? (maximum() - m_tickValues.at(j)) / span : 0.0;
            m_labels.at(j)->setPos(x, height * place);
        }
        updateGeometry();
        update();
        return;
    }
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
    painter->save();
    // Rows of one pixel each: blended edges would pale every colour of the bar.
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < height; ++i) {
        // Row 0 is the maximum.
        painter->setPen(m_interpolator->interpolate(1.0 - static_cast<double>(i) / height));
        painter->drawLine(0, i + BarOffset, width, i + BarOffset);
    }
    painter->restore();
    // A clipped end's arrow points away from the bar, in the end's colour, in the margin the
    // labels leave above and below it.
    const auto arrow = [&](double t, double base, double tip) {
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_interpolator->interpolate(t));
        painter->setRenderHint(QPainter::Antialiasing);
        painter->drawPolygon(QPolygonF({QPointF(0, base), QPointF(width, base), QPointF(width / 2.0, tip)}));
        painter->restore();
    };
    if (m_clippedHigh)
        arrow(1.0, BarOffset, 0.0);
    if (m_clippedLow)
        arrow(0.0, height + BarOffset, height + 2 * BarOffset);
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
