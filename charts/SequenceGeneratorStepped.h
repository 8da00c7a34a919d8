#pragma once

#include "data/PlatformExport.h"

#include "charts/ISequenceGenerator.h"

// Values from start towards end in steps of `step`: start, start + step, ... up to end (included
// when a whole number of steps reaches it, within rounding). The step's sign gives the direction.
// A step that is zero, not finite, or points away from the end gives no values, and problem()
// says which; count() never overflows.
class PLATFORM_EXPORT SequenceGeneratorStepped : public ISequenceGenerator<double>
{
public:
    enum class Problem { None, ZeroStep, NotFinite, WrongDirection };

    SequenceGeneratorStepped() = default;
    SequenceGeneratorStepped(double start, double step, double end);

    qint64 count() const override;
    double value(qint64 index) const override;

    double start() const override { return m_start; }
    void setStart(double start) override { m_start = start; }
    double end() const override { return m_end; }
    void setEnd(double end) override { m_end = end; }
    double step() const { return m_step; }
    void setStep(double step) { m_step = step; }

    Problem problem() const;

private:
    double m_start = 0.0;
    double m_end = 0.0;
    double m_step = 1.0;
};
