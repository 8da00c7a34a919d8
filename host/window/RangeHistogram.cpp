/*
 * Counts finite values into 64 equal bins between their minimum and maximum, and paints them as
 * bars with two handles for a low and a high bound. setValues recomputes the extent and counts,
 * then resets the range to the full extent through setRange. toPixel and toValue map linearly
 * between values and the margin-inset plot area, and serve both painting and picking a handle. A
 * press picks the nearer handle within six pixels. Moves drag it within the extent without
 * crossing the other handle, emitting rangeChanged each time, and a release ends the drag.
 */
#include "host/window/RangeHistogram.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// A handle takes a press this many pixels either side of it.
constexpr double GrabDistance = 6.0;
// Inset of the plot area on every side; the handles' grips are drawn in the top margin.
constexpr double Margin = 6.0;

} // namespace

RangeHistogram::RangeHistogram(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(160, 80);
    // Move events then arrive only while a button is held, so mouseMoveEvent sees drags only.
    setMouseTracking(false);
    setToolTip(QStringLiteral("The colour column's values; drag the handles to set the colour range"));
}

void RangeHistogram::setValues(const std::vector<double>& values)
{
    m_counts.fill(0, BinCount);
    m_minimum = 0.0;
    m_maximum = 0.0;
    bool any = false;
    for (double v : values) {
        if (!std::isfinite(v))
            continue;
        // The first finite value seeds both ends; later ones widen them.
        m_minimum = any ? std::min(m_minimum, v) : v;
        m_maximum = any ? std::max(m_maximum, v) : v;
        any = true;
    }
    const double span = m_maximum - m_minimum;
    // A zero span, with all values equal, or one that overflows, such as -1e308 to 1e308, leaves
    // every bin at zero.
    if (any && span > 0.0 && std::isfinite(span)) {
        for (double v : values) {
            if (!std::isfinite(v))
                continue;
            // With minimum 0 and maximum 10, the value 5 goes to bin 32; the maximum itself would
            // give 64 and is clamped to the last bin, 63.
            const int bin = std::min(BinCount - 1, static_cast<int>((v - m_minimum) / span * BinCount));
            ++m_counts[bin];
        }
    }
    // Resets the range to the full extent; with no finite values both ends are 0.
    setRange(m_minimum, m_maximum);
}

void RangeHistogram::setRange(double low, double high)
{
    // Non-finite bounds fall to the minimum, and high is raised to low so the range never inverts:
    // setRange(8, 3) on extent 0..10 gives 8 and 8.
    const auto clamp = [this](double v) { return std::isfinite(v) ? std::clamp(v, m_minimum, m_maximum) : m_minimum; };
    m_low = clamp(low);
    m_high = std::max(m_low, clamp(high));
    update();
}

QRectF RangeHistogram::plotArea() const
{
    return QRectF(rect()).adjusted(Margin, Margin, -Margin, -Margin);
}

double RangeHistogram::toPixel(double value) const
{
    const QRectF area = plotArea();
    if (!hasValues())
        return area.left();
    // Linear: with extent 0..10 and an area 100 pixels wide starting at 6, the value 2.5 lies at
    // pixel 31.
    return area.left() + (value - m_minimum) / (m_maximum - m_minimum) * area.width();
}

double RangeHistogram::toValue(double pixel) const
{
    const QRectF area = plotArea();
    if (!hasValues() || area.width() <= 0.0)
        return m_minimum;
    return m_minimum + (pixel - area.left()) / area.width() * (m_maximum - m_minimum);
}

void RangeHistogram::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const QRectF area = plotArea();
    const qint64 top = m_counts.isEmpty() ? 0 : *std::max_element(m_counts.begin(), m_counts.end());
    // Nothing beyond the background is drawn when all counts are zero or the extent is empty.
    if (!hasValues() || top == 0)
        return;
    const double barWidth = area.width() / BinCount;
    for (int i = 0; i < m_counts.size(); ++i) {
        // Square-root heights: a peak of many rows leaves the rare values visible.
        const double height = std::sqrt(double(m_counts[i]) / double(top)) * area.height();
        painter.fillRect(QRectF(area.left() + i * barWidth, area.bottom() - height, barWidth, height),
                         palette().text());
    }
    const double low = toPixel(m_low);
    const double high = toPixel(m_high);
    const QColor shade(128, 128, 128, 110);
    // Shades the parts of the plot area left of the low handle and right of the high handle.
    painter.fillRect(QRectF(area.left(), area.top(), low - area.left(), area.height()), shade);
    painter.fillRect(QRectF(high, area.top(), area.right() - high, area.height()), shade);
    painter.setPen(QPen(palette().highlight(), 2));
    for (double x : {low, high}) {
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        // An 8-pixel grip above each handle line, in the top margin.
        painter.fillRect(QRectF(x - 4, area.top() - Margin, 8, Margin), palette().highlight());
    }
}

void RangeHistogram::mousePressEvent(QMouseEvent* event)
{
    if (!hasValues() || event->button() != Qt::LeftButton)
        return;
    const double x = event->localPos().x();
    const double toLow = std::abs(x - toPixel(m_low));
    const double toHigh = std::abs(x - toPixel(m_high));
    if (std::min(toLow, toHigh) > GrabDistance)
        m_dragged = None;
    else // on top of each other, the one that can move towards the pointer
        m_dragged = toLow < toHigh || (toLow == toHigh && x < toPixel(m_low)) ? Low : High;
    event->accept();
}

void RangeHistogram::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragged == None)
        return;
    // Clamped to the extent, then kept on its own side of the other handle below.
    const double value = std::clamp(toValue(event->localPos().x()), m_minimum, m_maximum);
    if (m_dragged == Low)
        m_low = std::min(value, m_high);
    else
        m_high = std::max(value, m_low);
    update();
    emit rangeChanged(m_low, m_high);
}

void RangeHistogram::mouseReleaseEvent(QMouseEvent*)
{
    m_dragged = None;
}
