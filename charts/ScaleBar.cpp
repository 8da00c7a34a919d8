#include "charts/ScaleBar.h"

#include "charts/AxisMapping.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace Charts {

namespace {

// The most of the plotting area's width the bar may take.
constexpr double WidthShare = 0.25;
// Between the label's baseline box and the bar, pixels.
constexpr double Gap = 2.0;

} // namespace

double ScaleBar::niceLength(double limit)
{
    if (!(limit > 0.0) || !std::isfinite(limit))
        return 0.0;
    const double power = std::pow(10.0, std::floor(std::log10(limit)));
    // The fraction lies in [1, 10) but for the rounding of log10 and pow; a limit that is a round
    // length itself (0.5, 1000) keeps it.
    const double fraction = limit / power * (1.0 + 1e-12);
    const double step = fraction >= 10.0 ? 10.0 : fraction >= 5.0 ? 5.0 : fraction >= 2.0 ? 2.0 : 1.0;
    const double length = step * power;
    return std::isfinite(length) && length > 0.0 ? length : 0.0;
}

QString ScaleBar::label(double units, const QString& unit)
{
    return QString::number(units, 'g', 6) + QLatin1Char(' ') + unit;
}

ScaleBar::Layout ScaleBar::layout(const QRectF& plot, const AxisMapping& xAxis, const QFontMetricsF& metrics) const
{
    Layout layout;
    if (m_unit.isEmpty() || !xAxis.isUsable() || plot.width() <= 0.0 || plot.height() <= 0.0)
        return layout;
    const double pixelsPerUnit = std::abs(xAxis.scale());
    const double units = niceLength(plot.width() * WidthShare / pixelsPerUnit);
    const double pixels = std::round(units * pixelsPerUnit);
    if (units <= 0.0 || pixels < 1.0)
        return layout;
    layout.units = units;
    layout.label = label(units, m_unit);

    // Whole pixels, so that the drawn bar is exactly as long as its label says (to the pixel).
    const double right = std::floor(plot.right() - Margin - Padding);
    const double bottom = std::floor(plot.bottom() - Margin - Padding);
    layout.bar = QRectF(right - pixels, bottom - BarHeight, pixels, BarHeight);
    const double textWidth = std::ceil(metrics.horizontalAdvance(layout.label));
    const double textHeight = std::ceil(metrics.height());
    // Centred over the bar; a label wider than the bar ends where the bar ends, clear of the
    // plotting area's edge.
    const double textLeft = textWidth <= pixels ? layout.bar.center().x() - textWidth / 2.0 : right - textWidth;
    layout.text = QRectF(textLeft, layout.bar.top() - Gap - textHeight, textWidth, textHeight);
    layout.backing = layout.bar.united(layout.text).adjusted(-Padding, -Padding, Padding, Padding);
    return layout;
}

void ScaleBar::paint(QPainter* painter, const QRectF& plot, const AxisMapping& xAxis) const
{
    const Layout parts = layout(plot, xAxis, QFontMetricsF(painter->font()));
    if (parts.isEmpty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // Light enough to read over any colour map, open enough to hint at the cells beneath.
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(255, 255, 255, 215));
    painter->drawRect(parts.backing);
    painter->fillRect(parts.bar, QColor(0, 0, 0));
    painter->setPen(QColor(0, 0, 0));
    painter->drawText(parts.text, Qt::AlignCenter, parts.label);
    painter->restore();
}

} // namespace Charts
