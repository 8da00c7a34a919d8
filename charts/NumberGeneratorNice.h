#pragma once

#include "charts/SequenceGeneratorNumericValues.h"

#include <QVector>

// Tick values for an axis: about count() round numbers (steps of 1, 2 or 5 times a power of
// ten) starting at or below start and reaching end. generate() must run after the ends change.
class NumberGeneratorNice : public SequenceGeneratorNumericValues<double>
{
public:
    NumberGeneratorNice();

    // The number of values made by the last generate().
    qint64 count() const override;
    // The generated value at index; an index at or beyond the end gives the nice maximum.
    double value(qint64 index) const override;

    // Fills the values with exactly requestedCount() steps from the nice minimum (the list is
    // not cut at the nice maximum). The ends may come in either order. A range that is empty,
    // not finite, or too small to step through gives no values, so callers never see NaN.
    virtual void generate();

    double step() const { return m_step; }
    double niceRange() const { return m_niceRange; }
    double niceMinimum() const { return m_niceMinimum; }
    double niceMaximum() const { return m_niceMaximum; }
    const QVector<double>& values() const { return m_values; }

private:
    double m_step = 0.0;
    double m_niceRange = 0.0;
    double m_niceMinimum = 0.0;
    double m_niceMaximum = 0.0;
    QVector<double> m_values;
};
