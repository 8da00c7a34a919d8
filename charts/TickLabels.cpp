#include "charts/TickLabels.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace Charts {

namespace {

// Ticks asked of the generator first; fewer only when their labels would collide.
constexpr quint64 FirstCount = 11;
// Free space between neighbouring labels, pixels.
constexpr double Gap = 2.0;

bool distinct(const QStringList& texts)
{
    for (int i = 1; i < texts.size(); ++i) {
        if (texts.at(i) == texts.at(i - 1))
            return false;
    }
    return true;
}

double widestOf(const QStringList& texts, const QFontMetricsF& metrics)
{
    double widest = 0.0;
    for (const QString& text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    return widest;
}

// The shortest text that reads back as exactly this value.
QString exact(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Texts for the values: plain, else relative to the first, else scaled by a power of ten.
void label(TickLabels& labels, const QFontMetricsF& metrics, bool vertical, double boxWidth)
{
    labels.common.clear();
    labels.texts.clear();
    for (const double v : qAsConst(labels.values))
        labels.texts.append(TickLabels::plain(v));
    labels.widest = widestOf(labels.texts, metrics);
    const bool fits = !vertical || labels.widest <= boxWidth;
    if (labels.values.isEmpty() || (distinct(labels.texts) && fits))
        return;

    QStringList texts;
    QString common;
    if (!distinct(labels.texts)) {
        // Neighbours closer than six digits can tell apart: their distance from the first tick
        // is exact (the ticks are close) and short.
        const double offset = labels.values.first();
        for (const double v : qAsConst(labels.values))
            texts.append(TickLabels::plain(v - offset));
        common = QStringLiteral(" (+%1)").arg(exact(offset));
    } else {
        // Too wide for the box: mantissas and one power of ten.
        double largest = 0.0;
        for (const double v : qAsConst(labels.values))
            largest = std::max(largest, std::abs(v));
        const int exponent = static_cast<int>(std::floor(std::log10(largest)));
        const double factor = std::pow(10.0, exponent);
        if (!(factor > 0.0) || !std::isfinite(factor))
            return;
        for (const double v : qAsConst(labels.values))
            texts.append(TickLabels::plain(v / factor));
        common = QStringLiteral(" (\u00d71e%1)").arg(exponent);
    }
    if (!distinct(texts))
        return;
    labels.texts = texts;
    labels.common = common;
    labels.widest = widestOf(texts, metrics);
}

// Whether neighbouring labels stand clear of each other along the axis.
bool clear(const TickLabels& labels, double minimum, double maximum, double length, bool vertical,
           const QFontMetricsF& metrics)
{
    if (labels.values.size() < 2)
        return true;
    const double spacing = std::abs((labels.values.at(1) - labels.values.at(0)) / (maximum - minimum) * length);
    const double needed = vertical ? metrics.height() + 2.0 : labels.widest + Gap;
    return spacing >= needed;
}

} // namespace

TickLabels TickLabels::make(NumberGeneratorNice& generator, double minimum, double maximum, double length,
                            bool vertical, const QFontMetricsF& metrics, double boxWidth)
{
    const double low = std::min(minimum, maximum);
    const double high = std::max(minimum, maximum);
    TickLabels labels;
    for (quint64 count = FirstCount; count >= 2; --count) {
        generator.setStart(minimum);
        generator.setEnd(maximum);
        generator.setCount(count);
        generator.generate();
        labels.values.clear();
        for (const double v : generator.values()) {
            if (v >= low && v <= high)
                labels.values.append(v);
        }
        label(labels, metrics, vertical, boxWidth);
        // Steps below the spacing of doubles (past 2^53) repeat values: fewer ticks, longer steps.
        if (distinct(labels.texts) && (!vertical || labels.widest <= boxWidth)
            && clear(labels, minimum, maximum, length, vertical, metrics))
            break;
    }
    return labels;
}

} // namespace Charts
