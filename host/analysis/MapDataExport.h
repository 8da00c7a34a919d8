#pragma once

#include "data/Matrix.h"

#include <QString>

#include <atomic>

class QIODevice;

// The map's cells as text a spreadsheet or a script reads: one CSV line "x,y,value" per cell
// that a row reached, in raster order (y, then x, both ascending). x and y are the cell's
// coordinates as the axes show them (the node's scales applied); the value is the colour
// column's cell of the row that coloured the cell (the last one on it), a number as it is
// stored or a text quoted where CSV needs it. A value that is not a number (NaN, "no data" on
// the map) or missing leaves the field empty. Cells no row reached are left out.
class MapDataExport
{
public:
    struct Columns
    {
        QString x;
        QString y;
        QString color;       // empty: no value column, the field stays empty
        double xScale = 1.0; // one that is not positive and finite counts as 1
        double yScale = 1.0;
    };

    // Writes the header and the cells; returns the number of cells written. Throws
    // CommonException for a missing column, a raster that does not fit in memory, a device
    // that refuses to write, or a stop (`stop` set from another thread) with the text "stopped".
    static qint64 write(const Matrix& dataset, const Columns& columns, QIODevice* device,
                        const std::atomic_bool* stop = nullptr);
    // The same into a file that is replaced only when it is complete: an empty string, or why
    // nothing was written.
    static QString writeFile(const Matrix& dataset, const Columns& columns, const QString& fileName,
                             const std::atomic_bool* stop = nullptr);

    // A text as one CSV field, quoted as the dataset writer quotes texts (so the reader takes
    // it back whole: an empty text, delimiters, quotes, line breaks, surrounding spaces).
    static QString csvField(const QString& text);
    // A coordinate: whole numbers exactly, others in the fewest digits that read back the same.
    static QString number(double value);
};
