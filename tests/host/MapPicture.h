#pragma once

// Finds the raster of a rendered map in a picture (a file, a widget grab or a screen dump) and
// reads the colour drawn at a cell's centre. The raster is the large block of saturated colour:
// axes, grid, text and background are grey, and the colour bar is too short to pass for it.

#include "data/Matrix.h"
#include "data/MetadataColorModel.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QVector>

#include <algorithm>
#include <cstdlib>

struct MapPicture
{
    QImage image;
    QRect raster;

    static bool isColoured(QRgb p)
    {
        const int hi = std::max({qRed(p), qGreen(p), qBlue(p)});
        const int lo = std::min({qRed(p), qGreen(p), qBlue(p)});
        return hi - lo > 40;
    }

    // The run of indices holding the most coloured pixels in all, among indices whose count
    // reaches an eighth of the largest count; dips of a few indices (grid lines drawn over the
    // raster) do not end a run. By area, since a map at equal scale may be lower than the
    // colour bar beside it.
    static QPair<int, int> largestRun(const QVector<int>& counts)
    {
        const int top = counts.isEmpty() ? 0 : *std::max_element(counts.begin(), counts.end());
        const int maxGap = 3;
        QPair<int, int> best{-1, -2};
        qint64 bestArea = 0;
        int start = -1, last = -1;
        qint64 area = 0;
        for (int i = 0; i <= counts.size(); ++i) {
            const bool in = i < counts.size() && top > 0 && counts[i] * 8 >= top;
            if (!in)
                continue;
            if (start < 0 || i - last > maxGap + 1) {
                start = i;
                area = 0;
            }
            last = i;
            area += counts[i];
            if (area > bestArea) {
                bestArea = area;
                best = {start, last};
            }
        }
        return best;
    }

    explicit MapPicture(const QImage& picture)
        : image(picture.convertToFormat(QImage::Format_RGB32))
    {
        QVector<int> columns(image.width(), 0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                columns[x] += isColoured(image.pixel(x, y)) ? 1 : 0;
        const QPair<int, int> xs = largestRun(columns);
        if (xs.first < 0)
            return;
        QVector<int> rows(image.height(), 0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = xs.first; x <= xs.second; ++x)
                rows[y] += isColoured(image.pixel(x, y)) ? 1 : 0;
        const QPair<int, int> ys = largestRun(rows);
        if (ys.first >= 0)
            raster = QRect(QPoint(xs.first, ys.first), QPoint(xs.second, ys.second));
    }

    bool found() const { return raster.width() > 20 && raster.height() > 20; }

    // The colour at the centre of cell (cx, cy) of a `columns` x `rows` raster; y grows upwards.
    QColor cell(int cx, int cy, int columns, int rows) const
    {
        const double w = double(raster.width()) / columns;
        const double h = double(raster.height()) / rows;
        const int px = raster.left() + int((cx + 0.5) * w);
        const int py = raster.bottom() - int((cy + 0.5) * h);
        // The grid's lines run through the cells' centres (ticks at whole values): a quarter of
        // a cell off the centre, clear of them, the cell's own colour shows.
        const int dx = std::max(2, int(w / 4));
        const int dy = std::max(2, int(h / 4));
        for (const QPoint offset : {QPoint(dx, dy), QPoint(-dx, -dy), QPoint(dx, -dy), QPoint(-dx, dy)}) {
            const QPoint at(px + offset.x(), py + offset.y());
            if (image.valid(at) && isColoured(image.pixel(at)))
                return QColor(image.pixel(at));
        }
        return QColor(image.pixel(px, py));
    }

    // The scale bar: the longest run of near-black pixels that is the same in 4 rows one above
    // the other, with lighter pixels at both ends (the frame's lines are 1 pixel thick), in the
    // picture's lower half. Empty when there is none.
    QRect scaleBar() const
    {
        const auto dark = [this](int px, int py) {
            const QRgb p = image.pixel(px, py);
            return qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60;
        };
        QRect bar;
        for (int py = image.height() / 2; py + 3 < image.height(); ++py) {
            for (int px = 1; px < image.width(); ++px) {
                if (!dark(px, py) || dark(px - 1, py))
                    continue;
                int end = px;
                while (end + 1 < image.width() && dark(end + 1, py))
                    ++end;
                bool block = true;
                for (int row = py + 1; row <= py + 3 && block; ++row)
                    block = !dark(px - 1, row) && dark(px, row) && dark(end, row)
                            && (end + 1 == image.width() || !dark(end + 1, row));
                if (block && end - px + 1 > bar.width() && end - px + 1 >= 10)
                    bar = QRect(px, py, end - px + 1, 4);
                px = end;
            }
        }
        return bar;
    }

    // Whether `units` is 1, 2 or 5 x 10^k (k from -1 to 2) within `tolerance`.
    static bool isRoundLength(double units, double tolerance)
    {
        for (const double length : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0})
            if (std::abs(units - length) <= tolerance)
                return true;
        return false;
    }

    static bool near(const QColor& a, const QColor& b, int tolerance)
    {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
               && std::abs(a.blue() - b.blue()) <= tolerance;
    }

    // Compares the cells that no grid line crosses (lines fall on multiples of 2.5 cells) with
    // the colour model's colours of `column`, for a dataset in row order with x fastest. Returns
    // an empty string or the first mismatch.
    QString compare(const Matrix& dataset, const QString& column, int columns, int rows, int tolerance) const
    {
        if (!found())
            return QStringLiteral("no raster found in a %1x%2 picture").arg(image.width()).arg(image.height());
        MetadataColorModel model;
        model.setMatrix(dataset, column);
        const int cells[][2] = {{1, 1},   {3, 3},   {12, 11}, {13, 9},  {28, 21},
                                {27, 19}, {36, 26}, {38, 28}, {21, 14}, {6, 23}};
        for (const auto& c : cells) {
            const QColor expected = model.color(qint64(c[1]) * columns + c[0]);
            const QColor seen = cell(c[0], c[1], columns, rows);
            if (!near(seen, expected, tolerance)) {
                return QStringLiteral("cell (%1, %2): drawn %3, colour model %4 (raster %5,%6 %7x%8)")
                    .arg(c[0])
                    .arg(c[1])
                    .arg(seen.name(), expected.name())
                    .arg(raster.x())
                    .arg(raster.y())
                    .arg(raster.width())
                    .arg(raster.height());
            }
        }
        return QString();
    }
};
