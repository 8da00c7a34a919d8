#include "charts/RasterCellPainter.h"

#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace Charts {

namespace {

// RGBA8888 pixels compare as 32-bit words; alpha is the fourth byte.
const quint32* rowOf(const QImage& image, int row)
{
    return reinterpret_cast<const quint32*>(image.constScanLine(row));
}

bool isTransparent(quint32 pixel)
{
    return reinterpret_cast<const uchar*>(&pixel)[3] == 0;
}

QRgb toRgba(quint32 pixel)
{
    const uchar* bytes = reinterpret_cast<const uchar*>(&pixel);
    return qRgba(bytes[0], bytes[1], bytes[2], bytes[3]);
}

// Visits the runs of area in row order: visit(row, column, length, pixel).
template <typename Visit>
void forEachRun(const QImage& image, const QRect& area, Visit visit)
{
    for (int row = area.top(); row <= area.bottom(); ++row) {
        const quint32* pixels = rowOf(image, row);
        int column = area.left();
        while (column <= area.right()) {
            const quint32 pixel = pixels[column];
            int end = column + 1;
            while (end <= area.right() && pixels[end] == pixel)
                ++end;
            if (!isTransparent(pixel))
                visit(row, column, end - column, pixel);
            column = end;
        }
    }
}

// The cells of a target divided into columns x rows, in the painter's coordinates.
struct CellGrid
{
    QRectF target;
    double cellWidth;
    double cellHeight;

    QRectF cells(int column, int row, int columns, int rows) const
    {
        return QRectF(target.x() + column * cellWidth, target.y() + row * cellHeight, columns * cellWidth,
                      rows * cellHeight);
    }
    // The cell indices [first, last] along one direction that reach into [from, to].
    static QPair<int, int> span(double origin, double size, int count, double from, double to)
    {
        const int first = std::max(0, int(std::floor((from - origin) / size)));
        const int last = std::min(count - 1, int(std::ceil((to - origin) / size)) - 1);
        return {first, last};
    }
    // The cell indices whose cells lie wholly within [from, to]. A cell whose edge meets the
    // bound but for the rounding of the division counts as within: the whole raster is in
    // view when the clip is the raster's own extent.
    static QPair<int, int> whole(double origin, double size, int count, double from, double to)
    {
        constexpr double slack = 1e-6; // of a cell
        const int first = std::max(0, int(std::ceil((from - origin) / size - slack)));
        const int last = std::min(count - 1, int(std::floor((to - origin) / size + slack)) - 1);
        return {first, last};
    }
};

// The runs cut to visible, gathered into one path per colour in order of first appearance (so
// that files come out the same every time).
struct ColourPaths
{
    QHash<QRgb, QPainterPath> paths;
    std::vector<QRgb> order;

    void add(const std::vector<RasterCellPainter::Run>& runs, const CellGrid& grid, const QRectF& visible)
    {
        for (const RasterCellPainter::Run& run : runs) {
            const QRectF rect = grid.cells(run.column, run.row, run.length, 1).intersected(visible);
            if (rect.isEmpty())
                continue;
            auto found = paths.find(run.colour);
            if (found == paths.end()) {
                found = paths.insert(run.colour, QPainterPath());
                order.push_back(run.colour);
            }
            found->addRect(rect);
        }
    }

    void fill(QPainter* painter) const
    {
        for (const QRgb colour : order)
            painter->fillPath(paths.value(colour), QColor::fromRgba(colour));
    }
};

} // namespace

bool RasterCellPainter::isVectorDevice(const QPainter* painter)
{
    const QPaintEngine* engine = painter ? painter->paintEngine() : nullptr;
    return engine && (engine->type() == QPaintEngine::SVG || engine->type() == QPaintEngine::Pdf);
}

std::vector<RasterCellPainter::Run> RasterCellPainter::runs(const QImage& image, const QRect& area)
{
    std::vector<Run> result;
    forEachRun(image, area, [&result](int row, int column, int length, quint32 pixel) {
        result.push_back(Run{row, column, length, toRgba(pixel)});
    });
    return result;
}

int RasterCellPainter::svgUpscaleFactor(const QSize& cells, double cellPixels)
{
    const qint64 count = qint64(cells.width()) * cells.height();
    if (count <= 0 || !std::isfinite(cellPixels) || cellPixels <= 1.0)
        return 1;
    const double affordable = std::floor(std::sqrt(double(MaxBitmapPixels) / double(count)));
    return std::max(1, int(std::min(std::ceil(cellPixels - 1e-9), affordable)));
}

int RasterCellPainter::pdfUpscaleFactor(const QSize& cells)
{
    const qint64 count = qint64(cells.width()) * cells.height();
    const int longest = std::max(cells.width(), cells.height());
    if (count <= 0 || longest <= 0)
        return 1;
    // Viewers draw each image pixel that they enlarge as a shape of its own, with smoothed
    // edges that let the page through between cells; an image with at least as many pixels as
    // the page has device pixels at print resolution is only ever reduced, which blends
    // neighbours with each other alone.
    const int wanted = (PdfImagePixels + longest - 1) / longest;
    const int affordable = int(std::floor(std::sqrt(double(MaxPdfBitmapPixels) / double(count))));
    return std::clamp(std::min(wanted, affordable), 1, PdfImagePixels);
}

void RasterCellPainter::paint(QPainter* painter, const QImage& source, const QRectF& target)
{
    if (source.isNull() || target.isEmpty())
        return;
    const QImage image = source.format() == QImage::Format_RGBA8888 ? source
                                                                    : source.convertToFormat(QImage::Format_RGBA8888);
    const CellGrid grid{target, target.width() / image.width(), target.height() / image.height()};

    QRectF visible = target;
    if (painter->hasClipping()) {
        const QRectF clip = painter->clipBoundingRect();
        visible = visible.intersected(clip);
    }
    if (visible.isEmpty())
        return;
    const QPair<int, int> columns = CellGrid::span(target.x(), grid.cellWidth, image.width(), visible.left(),
                                                   visible.right());
    const QPair<int, int> rows = CellGrid::span(target.y(), grid.cellHeight, image.height(), visible.top(),
                                                visible.bottom());
    if (columns.first > columns.second || rows.first > rows.second)
        return;
    const QRect area(QPoint(columns.first, rows.first), QPoint(columns.second, rows.second));

    painter->save();
    painter->setPen(Qt::NoPen);

    // Viewers smooth the edges of each filled shape, so neighbouring rectangles of different
    // colours leave a hairline of background between them: the cells go in as one image. In
    // an SVG file it is marked to be enlarged without smoothing (see the container's export)
    // and has as many pixels as the picture shows of it: one per cell for a large raster (a
    // million cells stay within a few hundred kilobytes), a whole number per cell for a small
    // one, so that viewers that smooth anyway show the screen's picture at its size. A PDF page,
    // whose viewers know no such mark, gets it enlarged to print resolution. Only the cells
    // that the plotting area cuts are drawn as rectangles around it.
    const bool pdf = painter->paintEngine() && painter->paintEngine()->type() == QPaintEngine::Pdf;
    const QPair<int, int> wholeColumns = CellGrid::whole(target.x(), grid.cellWidth, image.width(), visible.left(),
                                                         visible.right());
    const QPair<int, int> wholeRows = CellGrid::whole(target.y(), grid.cellHeight, image.height(), visible.top(),
                                                      visible.bottom());
    QRect inner;
    if (wholeColumns.first <= wholeColumns.second && wholeRows.first <= wholeRows.second)
        inner = QRect(QPoint(wholeColumns.first, wholeRows.first), QPoint(wholeColumns.second, wholeRows.second));

    ColourPaths border;
    const auto addRuns = [&](const QRect& part) {
        if (!part.isEmpty())
            border.add(runs(image, part), grid, visible);
    };
    if (inner.isEmpty()) {
        addRuns(area);
    } else {
        // Above, below, left and right of the inner block.
        addRuns(QRect(area.left(), area.top(), area.width(), inner.top() - area.top()));
        addRuns(QRect(area.left(), inner.bottom() + 1, area.width(), area.bottom() - inner.bottom()));
        addRuns(QRect(area.left(), inner.top(), inner.left() - area.left(), inner.height()));
        addRuns(QRect(inner.right() + 1, inner.top(), area.right() - inner.right(), inner.height()));

        const QTransform& device = painter->deviceTransform();
        const double cellPixels = std::max(std::abs(grid.cellWidth) * std::hypot(device.m11(), device.m12()),
                                           std::abs(grid.cellHeight) * std::hypot(device.m21(), device.m22()));
        const int factor = pdf ? pdfUpscaleFactor(inner.size()) : svgUpscaleFactor(inner.size(), cellPixels);
        QImage block = image.copy(inner);
        if (factor > 1)
            block = block.scaled(block.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        // PDF engines would otherwise be free to store the cells as lossy JPEG.
        painter->setRenderHint(QPainter::LosslessImageRendering, true);
        painter->drawImage(grid.cells(inner.x(), inner.y(), inner.width(), inner.height()), block);
    }
    border.fill(painter);
    painter->restore();
}

} // namespace Charts
