#pragma once

namespace Charts {
class PlotMap;
}

// What a raster plot holds, read cell by cell from its grid.
struct PlotCells
{
    // How many cells hold a point with this z.
    static int withZ(const Charts::PlotMap& plot, double z);
};
