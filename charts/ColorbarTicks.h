#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace Charts {

// Tick values and texts for a colour bar: steps of 1, 2, 2.5 or 5 times a power of ten, every
// text with the same number of decimals, and long numbers written in units of a common power of
// ten that the bar's title names ("x10^-7"), so the texts stay short.
struct ColorbarTicks
{
    QVector<double> values; // ascending, all within [minimum, maximum]
    QStringList texts;      // one per value, in units of 10^exponent
    int exponent = 0;       // the common factor's power of ten; 0 when there is none

    // At most maxCount ticks (at least 2 where the range allows) over [minimum, maximum], the
    // finest nice step that fits. A range that is empty or not finite gives its ends only.
    static ColorbarTicks make(double minimum, double maximum, int maxCount);
    // The common factor's power of ten for a range: the order of its largest end when that is
    // 10^4 or more, or below 10^-3; else 0.
    static int factorExponent(double minimum, double maximum);
    // " (x10^k)" with k in superscript digits, or an empty text for 0.
    static QString factorText(int exponent);
};

} // namespace Charts
