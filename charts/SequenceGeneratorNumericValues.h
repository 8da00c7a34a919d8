#pragma once

#include "charts/ISequenceGenerator.h"

#include <QtGlobal>

#include <cmath>
#include <type_traits>

// Evenly spaced values from start to end, both included: value(i) = start + (end - start) /
// (count - 1) * i.
template <typename T>
class SequenceGeneratorNumericValues : public ISequenceGenerator<T>
{
public:
    SequenceGeneratorNumericValues() = default;
    SequenceGeneratorNumericValues(T start, T end, quint64 count)
        : m_start(start)
        , m_end(end)
        , m_count(count)
    {
    }

    qint64 count() const override { return static_cast<qint64>(m_count); }

    // A sequence of one value has no spacing; it is just its start rather than 0/0.
    T value(qint64 index) const override
    {
        if (m_count < 2)
            return m_start;
        const T steps = static_cast<T>(m_count - 1);
        const T spacing = (m_end - m_start) / steps;
        // Ends near the largest value lie further apart than it: weigh each end instead of
        // subtracting them.
        if constexpr (std::is_floating_point<T>::value) {
            if (!std::isfinite(spacing) && std::isfinite(m_start) && std::isfinite(m_end)) {
                const T f = static_cast<T>(index) / steps;
                return m_start * (1 - f) + m_end * f;
            }
        }
        return m_start + spacing * static_cast<T>(index);
    }

    T start() const override { return m_start; }
    void setStart(T start) override { m_start = start; }
    T end() const override { return m_end; }
    void setEnd(T end) override { m_end = end; }

    // The number of values asked for; derived generators may produce a different count().
    quint64 requestedCount() const { return m_count; }
    void setCount(quint64 count) { m_count = count; }

protected:
    T m_start{};
    T m_end{};
    quint64 m_count = 0;
};
