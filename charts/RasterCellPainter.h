#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QRgb>

#include <vector>

class QPainter;

namespace Charts {

// Draws a raster's cells on vector devices (SVG, PDF) so that their edges stay sharp at any
// zoom of the viewer. The fully visible cells go in as one image, marked in an SVG file not to
// be smoothed and with as many pixels per cell as the picture gives a cell (one for a large
// raster), and enlarged to print resolution on a PDF page, whose viewers smooth every image
// they enlarge. The cells cut by the clip are drawn as rectangles around it, cut here,
// because vector devices may ignore the clip.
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

    // The SVG bitmap of the fully visible cells is enlarged no further than this many pixels.
    static constexpr qint64 MaxBitmapPixels = 4000000;

    // Whether the painter draws on a device that keeps shapes as shapes.
    static bool isVectorDevice(const QPainter* painter);

    // Draws image pixel (column, row) as the rectangle of cell (column, row) of target, which is
    // divided into image.width() x image.height() equal cells, in the painter's coordinates.
    static void paint(QPainter* painter, const QImage& image, const QRectF& target);

    // The runs of the cells within area (image pixels), row by row.
    static std::vector<Run> runs(const QImage& image, const QRect& area);
    // The whole factor by which the SVG bitmap of size cells is enlarged: as many image pixels
    // per cell as a cell covers in the picture (`cellPixels`, rounded up) within
    // MaxBitmapPixels; 1 for cells of a pixel or less.
    static int svgUpscaleFactor(const QSize& cells, double cellPixels);
    // The same for a PDF page: enough image pixels along the longer side to cover an A4 page at
    // 300 dpi, within MaxPdfBitmapPixels.
    static constexpr int PdfImagePixels = 3600;
    static constexpr qint64 MaxPdfBitmapPixels = 16000000;
    static int pdfUpscaleFactor(const QSize& cells);
};

} // namespace Charts
