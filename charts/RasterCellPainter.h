#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QRgb>

#include <cstddef>
#include <vector>

class QPainter;

namespace Charts {

// Draws a raster's cells on vector devices (SVG, PDF) so that their edges stay sharp at any
// zoom of the viewer. Viewers smooth an embedded bitmap when they scale it, which turns cells
// into blur; so a raster whose visible part is made of few enough runs of equal colour per row
// is drawn as rectangles, one filled path per colour. Beyond that the file would grow too large,
// and the fully visible cells go in as one bitmap scaled up by a whole factor (the smoothing
// then blurs only a sliver along each edge), with the cells cut by the clip still drawn as
// rectangles. Cells are cut to the painter's clip here, because vector devices may ignore it.
// PDF always gets the bitmap: its viewers smooth each rectangle's edges, which leaves seams.
class RasterCellPainter
{
public:
    // A run of equal, not fully transparent cells in one row: image pixels (column .. column +
    // length - 1, row).
    struct Run
    {
        int row;
        int column;
        int length;
        QRgb colour; // non-premultiplied ARGB, as QColor::rgba gives it
    };

    // Rectangles cost about this many bytes each in an SVG file (path data), and every colour
    // one group of style attributes.
    static constexpr std::size_t BytesPerRun = 64;
    static constexpr std::size_t BytesPerColour = 512;
    // The largest estimated size of the vector cells of one raster: 16 MiB, about 260000 runs.
    // A 1000 x 1000 raster of continuous colours has a million runs and goes in as a bitmap.
    static constexpr std::size_t MaxVectorBytes = std::size_t(16) << 20;
    // The bitmap of the fully visible cells is scaled up by the largest whole factor (at most
    // MaxUpscale) that keeps it within this many pixels.
    static constexpr qint64 MaxBitmapPixels = 4000000;
    static constexpr int MaxUpscale = 8;

    // Whether the painter draws on a device that keeps shapes as shapes.
    static bool isVectorDevice(const QPainter* painter);

    // Draws image pixel (column, row) as the rectangle of cell (column, row) of target, which is
    // divided into image.width() x image.height() equal cells, in the painter's coordinates.
    static void paint(QPainter* painter, const QImage& image, const QRectF& target);

    // The runs of the cells within area (image pixels), row by row.
    static std::vector<Run> runs(const QImage& image, const QRect& area);
    static std::size_t countRuns(const QImage& image, const QRect& area);
    // Whether runs of that many colours are small enough to draw as rectangles.
    static bool fitsVectorBudget(std::size_t runs, std::size_t colours);
    // The whole factor by which a bitmap of size cells is scaled up before it is embedded.
    static int upscaleFactor(const QSize& cells);
    // The same for a PDF page: enough image pixels along the longer side to cover an A4 page at
    // 300 dpi, within MaxPdfBitmapPixels.
    static constexpr int PdfImagePixels = 3600;
    static constexpr qint64 MaxPdfBitmapPixels = 16000000;
    static int pdfUpscaleFactor(const QSize& cells);
};

} // namespace Charts
