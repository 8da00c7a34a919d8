/*
 * Counts the grid's cells whose z equals the given value exactly, offsetting grid indices by the
 * plot's minimum x and y.
 */
#include "tests/support/PlotCells.h"

#include "charts/PlotMap.h"

int PlotCells::withZ(const Charts::PlotMap& plot, double z)
{
    int count = 0;
    for (int y = 0; y < plot.gridHeight(); ++y)
        for (int x = 0; x < plot.gridWidth(); ++x)
            count += plot.cellAt(plot.minX() + x, plot.minY() + y).z == z ? 1 : 0;
    return count;
}
