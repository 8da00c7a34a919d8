#include "charts/NumberGeneratorNice.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The largest power of ten not above a positive value.
double powerOfTenBelow(double value)
{
    return std::pow(10.0, std::floor(std::log10(value)));
}

} // namespace

NumberGeneratorNice::NumberGeneratorNice()
    : SequenceGeneratorNumericValues<double>(0.0, 0.0, 100)
{
}

qint64 NumberGeneratorNice::count() const
{
    return m_values.size();
}

double NumberGeneratorNice::value(qint64 index) const
{
    if (index >= 0 && index < m_values.size())
        return m_values.at(static_cast<int>(index));
    return m_niceMaximum;
}

void NumberGeneratorNice::generate()
{
    m_values.clear();
    const double low = std::min(m_start, m_end);
    const double high = std::max(m_start, m_end);
    // Ends near the largest double can be further apart than it: then the steps are worked out
    // on half the range (halving is exact) and doubled.
    const bool halved = !std::isfinite(high - low) && std::isfinite(low) && std::isfinite(high);
    const double scale = halved ? 2.0 : 1.0;
    const double range = halved ? high / 2 - low / 2 : high - low;

    m_step = 0.0;
    m_niceRange = 0.0;
    m_niceMinimum = low;
    m_niceMaximum = high;
    // A zero-width or non-finite range has no scale to round to: log10(0) and 0/0 would fill the
    // list with NaN.
    if (!(range > 0.0) || !std::isfinite(range) || m_count == 0)
        return;

    const double exponent = powerOfTenBelow(range);
    const double fraction = range / exponent;
    double niceFraction = 10.0;
    if (fraction <= 1.0)
        niceFraction = 1.0;
    else if (fraction <= 2.0)
        niceFraction = 2.0;
    else if (fraction <= 5.0)
        niceFraction = 5.0;
    const double niceRange = exponent * niceFraction; // of the halved range when halved

    const double spacing = m_count > 1 ? niceRange / static_cast<double>(m_count - 1) : niceRange;
    const double stepExponent = powerOfTenBelow(spacing);
    const double stepFraction = spacing / stepExponent;
    double roundedFraction = 10.0;
    if (stepFraction < 1.5)
        roundedFraction = 1.0;
    else if (stepFraction < 3.0)
        roundedFraction = 2.0;
    else if (stepFraction < 7.0)
        roundedFraction = 5.0;
    const double step = stepExponent * roundedFraction * scale;

    const double niceMinimum = std::floor(low / step) * step;
    const double niceMaximum = std::ceil(high / step) * step;
    // Subnormal ranges can underflow the step to zero or overflow the quotients.
    if (!(step > 0.0) || !std::isfinite(niceMinimum) || !std::isfinite(niceMaximum))
        return;

    // Twice a halved nice range may pass the largest double; it is reported as that.
    m_niceRange = std::min(niceRange * scale, std::numeric_limits<double>::max());
    m_step = step;
    m_niceMinimum = niceMinimum;
    m_niceMaximum = niceMaximum;
    m_values.reserve(static_cast<int>(std::min<quint64>(m_count, 1u << 20)));
    for (quint64 i = 0; i < m_count; ++i)
        m_values.append(niceMinimum + static_cast<double>(i) * step); // may pass the largest double: inf
}
