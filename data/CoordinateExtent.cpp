/*
 * Widens the running X and Y bounds by one slice of rows. When the table can hand out both columns
 * as 64-bit integer arrays, the rows are scanned where they lie. Otherwise they are read into
 * reusable buffers, and rows without a defined coordinate are dropped and counted.
 */
#include "data/CoordinateExtent.h"

#include "data/MetadataTable.h"

void CoordinateExtent::add(const MetadataTable& table, int xColumn, int yColumn, qint64 first, qint64 count)
{
    if (count <= 0)
        return;
    // Bounds in locals: the compiler keeps them in registers (and vectorises the loop), which
    // it cannot do for members that the column pointers might alias.
    qint64 loX = minX, hiX = maxX, loY = minY, hiY = maxY;
    // On this path every row of the slice counts: none is skipped, and m_skipped is left
    // unchanged.
    const bool inPlace = table.readIntegerPairsInPlace(xColumn, yColumn, first, count,
                                                       [&](const qint64* x, const qint64* y) {
                                                           for (qint64 i = 0; i < count; ++i) {
                                                               loX = qMin(loX, x[i]);
                                                               hiX = qMax(hiX, x[i]);
                                                               loY = qMin(loY, y[i]);
                                                               hiY = qMax(hiY, y[i]);
                                                           }
                                                       });
    if (inPlace) {
        minX = loX;
        maxX = hiX;
        minY = loY;
        maxY = hiY;
        return;
    }
    const auto n = static_cast<size_t>(count);
    // The buffers only grow, so after a 100-row slice a later 40-row slice allocates nothing.
    if (n > m_capacity) {
        m_xs.resize(n);
        m_ys.resize(n);
        m_xDefined.reset(new bool[n]);
        m_yDefined.reset(new bool[n]);
        m_capacity = n;
    }
    table.readCoordinates(xColumn, first, count, m_xs.data(), m_xDefined.get(), m_leaveOutUnreadable);
    table.readCoordinates(yColumn, first, count, m_ys.data(), m_yDefined.get(), m_leaveOutUnreadable);
    for (size_t i = 0; i < n; ++i) {
        // A row is left out when either coordinate is undefined, and it is counted once even if
        // both are.
        if (!m_xDefined[i] || !m_yDefined[i]) {
            ++m_skipped;
            continue;
        }
        loX = qMin(loX, m_xs[i]);
        hiX = qMax(hiX, m_xs[i]);
        loY = qMin(loY, m_ys[i]);
        hiY = qMax(hiY, m_ys[i]);
    }
    minX = loX;
    maxX = hiX;
    minY = loY;
    maxY = hiY;
}
