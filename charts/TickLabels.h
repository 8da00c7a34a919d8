#pragma once

#include "charts/NumberGeneratorNice.h"

#include <QFontMetricsF>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Charts {

// The ticks an axis draws and their texts, chosen so that every text is readable: distinct from
// its neighbours, clear of them along the axis, and short enough for its box.
//
// Eleven ticks labelled with six significant digits are the first choice. When the range is
// too narrow for its magnitude to tell ticks apart in six digits (near 2^53, say), the labels
// show the distance from the first tick and `common` the offset; when they are too wide for
// the box of a vertical axis, they show a common power of ten, given in `common`. When the
// texts would overlap along the axis, fewer ticks are asked for.
struct TickLabels
{
    QVector<double> values; // the ticks within the range, in generator order
    QStringList texts;      // one per value
    QString common;         // offset or factor for the axis title, e.g. " (+9.0072e+15)"; empty when none
    double widest = 0.0;    // the widest text, pixels

    // `length` is the axis line's length in pixels; `boxWidth` the room for one label across a
    // vertical axis (horizontal axes give each label the room up to its neighbours).
    // `generator` is left holding the ticks chosen.
    static TickLabels make(NumberGeneratorNice& generator, double minimum, double maximum, double length, bool vertical,
                           const QFontMetricsF& metrics, double boxWidth);

    // The plain text of a tick value.
    static QString plain(double value) { return QString::number(value, 'g', 6); }
};

} // namespace Charts
