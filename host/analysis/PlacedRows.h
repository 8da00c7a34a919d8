#pragma once

#include "data/MetadataTable.h"

#include <algorithm>
#include <memory>
#include <vector>

// Reads the raster coordinates of a dataset's rows as the mapping places them: X and Y read as
// whole numbers; an empty or unreadable cell reads as 0, as the plug-in's own mapping reads it,
// unless the host asks for such rows to be left out (its mapping options). Shared by everything that must
// agree with the map about which row lies on which cell.
class PlacedRows
{
public:
    // Calls f(row, x, y) for each placed row in dataset order, reading the table slice by slice:
    // one lock per slice, and buffers that stay in cache. Columns are indices of the table.
    template <typename F>
    static void forEach(const MetadataTable& table, int xColumn, int yColumn, qint64 rows, bool leaveOutUnreadable,
                        F&& f)
    {
        const auto n = static_cast<size_t>(std::min(rows, slice));
        std::vector<qint64> xs(n), ys(n);
        std::unique_ptr<bool[]> xDefined(new bool[n]);
        std::unique_ptr<bool[]> yDefined(new bool[n]);
        for (qint64 first = 0; first < rows; first += slice) {
            const qint64 count = std::min(slice, rows - first);
            // Columns of 64-bit integers are read where they lie, every row placed.
            const bool inPlace = table.readIntegerPairsInPlace(xColumn, yColumn, first, count,
                                                               [&](const qint64* x, const qint64* y) {
                                                                   for (qint64 i = 0; i < count; ++i)
                                                                       f(first + i, x[i], y[i]);
                                                               });
            if (inPlace)
                continue;
            table.readCoordinates(xColumn, first, count, xs.data(), xDefined.get(), leaveOutUnreadable);
            table.readCoordinates(yColumn, first, count, ys.data(), yDefined.get(), leaveOutUnreadable);
            for (qint64 i = 0; i < count; ++i) {
                if (xDefined[size_t(i)] && yDefined[size_t(i)])
                    f(first + i, xs[size_t(i)], ys[size_t(i)]);
            }
        }
    }

private:
    static constexpr qint64 slice = 1 << 14;
};
