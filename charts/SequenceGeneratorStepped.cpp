#include "charts/SequenceGeneratorStepped.h"

#include <cmath>
#include <limits>

namespace {
// (end - start) / step is 2.9999999999999996 for 0 to 0.3 in steps of 0.1: a step count this
// close below a whole number still reaches the end.
constexpr double stepTolerance = 1e-9;
} // namespace

SequenceGeneratorStepped::SequenceGeneratorStepped(double start, double step, double end)
    : m_start(start)
    , m_end(end)
    , m_step(step)
{
}

SequenceGeneratorStepped::Problem SequenceGeneratorStepped::problem() const
{
    if (!std::isfinite(m_start) || !std::isfinite(m_end) || !std::isfinite(m_step))
        return Problem::NotFinite;
    if (m_step == 0.0)
        return Problem::ZeroStep;
    if ((m_end - m_start) / m_step < 0.0)
        return Problem::WrongDirection;
    return Problem::None;
}

qint64 SequenceGeneratorStepped::count() const
{
    if (problem() != Problem::None)
        return 0;
    if (m_start == m_end)
        return 1;
    // A step that underflows against a wide range makes an infinite or huge quotient.
    const double steps = std::floor((m_end - m_start) / m_step + stepTolerance);
    if (!(steps < static_cast<double>(std::numeric_limits<qint64>::max() - 1)))
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(steps) + 1;
}

double SequenceGeneratorStepped::value(qint64 index) const
{
    return m_start + m_step * static_cast<double>(index);
}
