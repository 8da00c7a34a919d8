/*
 * Builds the ticks of a colour bar. make() first asks factorExponent() for a common power of ten
 * and divides every text by it. factorText() turns that same exponent into the title's suffix.
 * make() then searches for the finest step of 1, 2, 2.5 or 5 times a power of ten that keeps the
 * count within maxCount, and decimalsFor() gives all texts one shared number of decimals.
 */
#include "charts/ColorbarTicks.h"

#include <algorithm>
#include <cmath>

namespace Charts {

namespace {

// The decimals that show every multiple of step (in units) exactly: 0.25 needs two.
int decimalsFor(double step)
{
    // Stops at the first power of ten that makes the step whole, within a relative tolerance of
    // 1e-6: 0.25 fails at 0 and 1 decimals and passes at 2.
    for (int decimals = 0; decimals < 15; ++decimals) {
        const double scaled = step * std::pow(10.0, decimals);
        if (std::abs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, std::abs(scaled)))
            return decimals;
    }
    return 15;
}

} // namespace

int ColorbarTicks::factorExponent(double minimum, double maximum)
{
    // The largest magnitude decides the factor: 12345 gives order 4, 0.0005 gives -4, and 0.001
    // gives -3 and so no factor.
    const double largest = std::max(std::abs(minimum), std::abs(maximum));
    if (!std::isfinite(largest) || largest == 0.0)
        return 0;
    const int order = static_cast<int>(std::floor(std::log10(largest)));
    return order >= 4 || order <= -4 ? order : 0;
}

QString ColorbarTicks::factorText(int exponent)
{
    if (exponent == 0)
        return QString();
    // Indexed by digit value, so position d holds the superscript form of d.
    static const QString superscripts = QStringLiteral("\u2070\u00b9\u00b2\u00b3\u2074\u2075\u2076\u2077\u2078\u2079");
    QString power;
    for (const QChar c : QString::number(std::abs(exponent)))
        power += superscripts.at(c.digitValue());
    return QStringLiteral(" (\u00d710%1%2)").arg(exponent < 0 ? QStringLiteral("\u207b") : QString(), power);
}

ColorbarTicks ColorbarTicks::make(double minimum, double maximum, int maxCount)
{
    ColorbarTicks ticks;
    ticks.exponent = factorExponent(minimum, maximum);
    const double unit = std::pow(10.0, ticks.exponent);
    const auto text = [&](double value, int decimals) {
        double shown = value / unit;
        // Anything below half of the last shown digit prints as zero; with 2 decimals, -1e-17
        // shows as 0.00.
        if (std::abs(shown) < 0.5 * std::pow(10.0, -decimals))
            shown = 0.0; // no "-0"
        return QString::number(shown, 'f', decimals);
    };
    const double span = maximum - minimum;
    // Reversed, empty or non-finite ranges, or fewer than two allowed ticks, keep only the finite
    // ends. Equal ends give one tick, texted in 'g' format.
    if (!std::isfinite(span) || span <= 0.0 || maxCount < 2) {
        for (double end : {minimum, maximum}) {
            if (std::isfinite(end) && (ticks.values.isEmpty() || ticks.values.last() != end)) {
                ticks.values << end;
                ticks.texts << QString::number(end / unit, 'g', 6);
            }
        }
        return ticks;
    }

    // The finest step of 1, 2, 2.5 or 5 x 10^k whose ticks within the range number at most maxCount.
    static const double mantissas[] = {1.0, 2.0, 2.5, 5.0};
    // Starts one power below span/maxCount, so a finer step is tried first. For [0, 1] with 5
    // ticks this is 10^-2, and 0.25 is the first step with at most 5 ticks.
    int power = static_cast<int>(std::floor(std::log10(span / maxCount))) - 1;
    double step = 0.0;
    for (int guard = 0; guard < 8 && step == 0.0; ++guard, ++power) {
        for (double mantissa : mantissas) {
            const double candidate = mantissa * std::pow(10.0, power);
            const double first = std::ceil(minimum / candidate - 1e-9);
            const double last = std::floor(maximum / candidate + 1e-9);
            if (last - first + 1 <= maxCount) {
                step = candidate;
                break;
            }
        }
    }
    if (step == 0.0)
        step = span;
    // Ends that are multiples of the step count as inside, whatever the rounding of the division.
    const double first = std::ceil(minimum / step - 1e-9);
    const double last = std::floor(maximum / step + 1e-9);
    const int decimals = decimalsFor(step / unit);
    for (double i = first; i <= last; ++i) {
        // Multiples of the step, so that 0.1 x 3 shows as 0.3 and zero as 0.
        const double value = std::clamp(i * step, minimum, maximum);
        ticks.values << value;
        ticks.texts << text(value, decimals);
    }
    return ticks;
}

} // namespace Charts
