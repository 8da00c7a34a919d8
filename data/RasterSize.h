#pragma once

#include "data/PlatformExport.h"

#include <QString>
#include <QtGlobal>

// The size of the raster that rows spanning [minX, maxX] x [minY, maxY] make: one cell per
// integer coordinate. The one place where spans, cell counts and bytes are worked out, so that
// the check before a computation and the computation itself can never disagree. Counts saturate
// at the largest quint64 instead of wrapping (a span of all 2^64 coordinates is one more than
// that); texts never show a saturated figure as if it were exact.
class PLATFORM_EXPORT RasterSize
{
public:
    // Bytes a cell costs while the raster is computed and first shown: its value and state byte,
    // its RGBA pixel, and the pixel of the pixmap made from the image.
    static constexpr quint64 bytesPerCell = sizeof(double) + 1 + 4 + 4;

    RasterSize() = default; // no cells
    // lo > hi on either axis: no cells.
    static RasterSize of(qint64 minX, qint64 maxX, qint64 minY, qint64 maxY);
    // A width x height raster (negative or zero: no cells).
    static RasterSize ofGrid(qint64 width, qint64 height);

    bool isEmpty() const { return m_width == 0 || m_height == 0; }
    quint64 width() const { return m_width; }
    quint64 height() const { return m_height; }
    bool widthSaturated() const { return m_widthSaturated; }
    bool heightSaturated() const { return m_heightSaturated; }
    quint64 cells() const;
    quint64 bytes() const;
    // Whether both sides fit the int the raster plot is sized with.
    bool fitsInt() const;

    // "6,001 x 6,001 cells", exact whatever the size.
    QString cellsText() const;
    // "about 610 MB", from the exact product (in floating point, so never saturated).
    QString bytesText() const;
    // "The rows span 6,001 x 6,001 cells (about 610 MB) for 3 rows."
    QString sentence(quint64 rows) const;

    // "12,345" (English grouping, whatever the locale).
    static QString grouped(quint64 value);

private:
    quint64 m_width = 0;
    quint64 m_height = 0;
    bool m_widthSaturated = false; // the true width is 2^64
    bool m_heightSaturated = false;
};
