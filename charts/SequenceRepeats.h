#pragma once

#include <QtGlobal>

#include <limits>

// How a generated sequence repeats: every value `memberCount` times in a row, then the whole run
// `sequenceCount` times. Values a b with member count 2 and sequence count 3 give
// a a b b a a b b a a b b. For a raster stored row by row (w columns, h rows) the X column is
// 0..w-1 with sequence count h and the Y column is 0..h-1 with member count w.
struct SequenceRepeats
{
    qint64 sequenceCount = 1;
    qint64 memberCount = 1;

    // The length of the repeated sequence, saturating at the largest qint64 instead of wrapping;
    // 0 when any factor is below 1.
    qint64 total(qint64 baseCount) const
    {
        if (baseCount < 1 || sequenceCount < 1 || memberCount < 1)
            return 0;
        constexpr qint64 most = std::numeric_limits<qint64>::max();
        if (memberCount > most / baseCount)
            return most;
        const qint64 pass = baseCount * memberCount;
        if (sequenceCount > most / pass)
            return most;
        return pass * sequenceCount;
    }

    // The index into the base sequence of the value at `index` of the repeated one.
    qint64 baseIndex(qint64 index, qint64 baseCount) const
    {
        return (index / qMax<qint64>(memberCount, 1)) % baseCount;
    }
};
