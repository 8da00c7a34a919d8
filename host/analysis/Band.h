#pragma once

#include <QString>

#include <optional>

// A range of wavenumbers [low, high] and what to compute from each spectrum inside it; the
// metadata column it gives is named after it ("1000-1100 integral").
class Band
{
public:
    enum Method {
        Integral,    // the area above a straight baseline through the band's end points
        Peak,        // the largest height above that baseline
        MaxPosition, // the wavenumber at which that height is reached
    };

    Band() = default;
    // `low` and `high` in either order; the band keeps them ordered.
    Band(double low, double high, Method method = Integral);

    double low() const { return m_low; }
    double high() const { return m_high; }
    Method method() const { return m_method; }

    // "1000-1100 integral", "1000.5-1100 max-position".
    QString columnName() const;

    // "integral", "peak", "max-position".
    static QString methodName(Method method);
    // "LO:HI" or "LO:HI:METHOD" with finite numbers; nothing, and the reason in `error`, for
    // anything else.
    static std::optional<Band> parse(const QString& text, QString* error);

private:
    double m_low = 0.0;
    double m_high = 0.0;
    Method m_method = Integral;
};
