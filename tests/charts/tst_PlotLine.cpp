/*
 * Tests PlotLine and ColumnReduction, which thins a series sorted by x down to a bounded number of
 * segment points per pixel column before drawing. Viewport is a PlotCanvas, 400 by 300 pixels by
 * default, that supplies x and y axes and renders one attached plot into an image. paintedPixels
 * counts the pixels that differ from the canvas background. The tests cover sorting and NaN
 * removal in setData, yRange lookups, the column budget and exact per-column extremes of the
 * reduction, identical output with and without block summaries, agreement with an unreduced
 * polyline, reuse of a prepared x stretch while panning, and drawing nothing on unusable axes.
 */
#include "charts/Axis.h"
#include "charts/ColumnReduction.h"
#include "charts/PlotLine.h"
#include "tests/support/PlotCanvas.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <limits>

using Charts::Axis;
using Charts::ColumnReduction;
using Charts::PlotLine;

namespace {

const QColor Background = PlotCanvas::background();

struct Viewport : PlotCanvas
{
    Viewport(int width = 400, int height = 300)
        : PlotCanvas(width, height)
    {
    }
};

// Counts every pixel that is not exactly the background colour, antialiased edge pixels included.
int paintedPixels(const QImage& image)
{
    int count = 0;
    for (int row = 0; row < image.height(); ++row) {
        for (int column = 0; column < image.width(); ++column)
            count += image.pixel(column, row) != Background.rgba();
    }
    return count;
}

// A dense noisy random walk, sorted by x.
QVector<QPointF> randomSeries(int count, double xSpan)
{
    // The fixed seed makes the series, and so the images compared, the same on every run.
    QRandomGenerator random(7);
    QVector<QPointF> points;
    points.reserve(count);
    double level = 0.5;
    for (int i = 0; i < count; ++i) {
        // The level drifts by at most ±0.01 per point and is held in [0.1, 0.9]. The noise adds up
        // to ±0.05, so y stays within [0.05, 0.95], inside a 0..1 y axis.
        level = qBound(0.1, level + (random.generateDouble() - 0.5) * 0.02, 0.9);
        const double noise = (random.generateDouble() - 0.5) * 0.1;
        // x runs evenly from 0 at the first point to xSpan at the last.
        points.append(QPointF(xSpan * i / (count - 1), level + noise));
    }
    return points;
}

} // namespace

class tst_PlotLine : public QObject
{
    Q_OBJECT
private slots:
    void setDataSortsAndSetsBounds();
    void yRange_data();
    void yRange();
    void reductionStaysWithinColumnBudget_data();
    void reductionStaysWithinColumnBudget();
    void onePointIsOneZeroLengthLine();
    void blockSummariesChangeNothing_data();
    void blockSummariesChangeNothing();
    void reducedDrawingMatchesEveryPoint();
    void cacheKeptWhilePanningInsideStretch_data();
    void cacheKeptWhilePanningInsideStretch();
    void lineBetweenFarPointsCrossesTheView();
    void colourRecoloursThePen();
    void unusableAxesDrawNothing_data();
    void unusableAxesDrawNothing();
};

void tst_PlotLine::setDataSortsAndSetsBounds()
{
    PlotLine plot("1");
    QCOMPARE(plot.plotType(), int(Charts::Plot::LINE));
    QVERIFY(plot.colorable());

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Points are expected to be sorted by x, and any point with a NaN coordinate dropped (−100 ×
    // NaN is still NaN), so the bounds come from the four points left.
    plot.setData({{3, -1}, {1, 5}, {nan, 100}, {2, 7}, {4, -100 * nan}, {0, 2}});
    QCOMPARE(plot.points(), (std::vector<QPointF>{{0, 2}, {1, 5}, {2, 7}, {3, -1}}));
    QCOMPARE(plot.minX(), 0.0);
    QCOMPARE(plot.maxX(), 3.0);
    QCOMPARE(plot.minY(), -1.0);
    QCOMPARE(plot.maxY(), 7.0);

    // An empty series has no bounds of its own: the old ones stay.
    plot.setData({});
    QVERIFY(plot.points().empty());
    QCOMPARE(plot.maxY(), 7.0);

    // clearData empties the points but, like an empty setData, keeps the last bounds, so maxX
    // stays at 1.
    plot.setData({{0, 1}, {1, 2}});
    plot.clearData();
    QVERIFY(plot.points().empty());
    QCOMPARE(plot.maxX(), 1.0);
}

void tst_PlotLine::yRange_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");

    const double empty = std::numeric_limits<double>::max();
    const double emptyMax = std::numeric_limits<double>::min();
    QTest::newRow("whole series") << -10.0 << 10.0 << -3.0 << 8.0;
    // The x range [1, 2] takes the points at x = 1 and x = 2, so y runs 4..8.
    QTest::newRow("ends inclusive") << 1.0 << 2.0 << 4.0 << 8.0;
    // Ends given in reverse order give the same selection.
    QTest::newRow("reversed range") << 2.0 << 1.0 << 4.0 << 8.0;
    // No point has x in [1.2, 1.8]. The points on either side do not count, and nothing is
    // interpolated between them.
    QTest::newRow("between points") << 1.2 << 1.8 << empty << emptyMax;
    QTest::newRow("beyond the data") << 5.0 << 6.0 << empty << emptyMax;
}

void tst_PlotLine::yRange()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, minimum);
    QFETCH(double, maximum);

    PlotLine plot;
    plot.setData({{0, -3}, {1, 4}, {2, 8}, {3, 0}});
    const Range range = plot.yRange(Range{low, high, QString()});
    QCOMPARE(range.minimum, minimum);
    QCOMPARE(range.maximum, maximum);
    QVERIFY(range.name.isEmpty());
}

void tst_PlotLine::reductionStaysWithinColumnBudget_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns");

    QTest::newRow("10000 points in 100 columns") << 10000 << 100;
    QTest::newRow("one point per column") << 100 << 100;
    QTest::newRow("two columns") << 1000 << 2;
}

void tst_PlotLine::reductionStaysWithinColumnBudget()
{
    QFETCH(int, count);
    QFETCH(int, columns);

    // One pixel per unit; the points spread evenly over the columns 0 .. columns - 1, that is
    // pixels [-0.5, columns - 0.5).
    QRandomGenerator random(3);
    std::vector<QPointF> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back((i + 0.5) * columns / count - 0.5, random.generateDouble() * 100);

    // The checks below assume that a point (x, y) lands at (x, −y): x scaled by 1 and y by −1.
    ColumnReduction reduction(1.0, -1.0, 0.0);
    // Limits of ±1e9 take in every point, so nothing is clipped at either end.
    reduction.reduce(points, -1e9, 1e9);
    const std::vector<QPointF>& segments = reduction.segments();
    // Segments come as pairs of end points, so the count is even.
    QVERIFY(segments.size() % 2 == 0);
    // The budget depends on the column count only: for 100 columns, at most 398 points whatever
    // the input size.
    QVERIFY2(int(segments.size()) <= 4 * (columns - 1) + 2, qPrintable(QString::number(segments.size())));
    QVERIFY(!reduction.clippedLow());
    QVERIFY(!reduction.clippedHigh());

    // Every column keeps its full vertical extent.
    for (int column = 0; column < columns; ++column) {
        // The column's extent is taken from the input, in the flipped y used by the segments.
        double low = 1e9;
        double high = -1e9;
        for (const QPointF& p : points) {
            if (std::lround(p.x()) == column) {
                low = std::min(low, -p.y());
                high = std::max(high, -p.y());
            }
        }
        double drawnLow = 1e9;
        double drawnHigh = -1e9;
        for (const QPointF& s : segments) {
            if (std::lround(s.x()) == column) {
                drawnLow = std::min(drawnLow, s.y());
                drawnHigh = std::max(drawnHigh, s.y());
            }
        }
        // The extremes must be kept exactly, not approximated.
        QCOMPARE(drawnLow, low);
        QCOMPARE(drawnHigh, high);
    }
}

void tst_PlotLine::onePointIsOneZeroLengthLine()
{
    ColumnReduction reduction(2.0, -3.0, 10.0);
    // With scales 2 and −3, the point (1, 1) maps to (2, −3) and is drawn as a segment from that
    // point to itself.
    reduction.reduce({QPointF(1, 1)}, 0, 5);
    QCOMPARE(reduction.segments(), (std::vector<QPointF>{{2, -3}, {2, -3}}));
}

void tst_PlotLine::blockSummariesChangeNothing_data()
{
    QTest::addColumn<double>("xScale");
    QTest::addColumn<bool>("steps"); // y in a few repeated levels, so ties are common

    // At an x scale of 0.003, about 333 points share a pixel column.
    QTest::newRow("hundreds of points per column") << 0.003 << false;
    // A scale of 1/64 puts 64 points, one block, in each column.
    QTest::newRow("about one block per column") << 1.0 / 64 << false;
    QTest::newRow("fewer points than a block per column") << 0.1 << false;
    QTest::newRow("ties everywhere") << 0.003 << true;
    // A negative scale runs the columns in reverse.
    QTest::newRow("reversed axis") << -0.003 << false;
}

void tst_PlotLine::blockSummariesChangeNothing()
{
    QFETCH(double, xScale);
    QFETCH(bool, steps);

    QRandomGenerator random(5);
    std::vector<QPointF> points;
    for (int i = 0; i < 100000 + 17; ++i) {
        const double y = steps ? double(random.bounded(3)) : random.generateDouble();
        points.emplace_back(i, y);
    }
    const std::vector<ColumnReduction::Block> blocks = ColumnReduction::makeBlocks(points);
    // 100017 points are expected to give 100017 / 64 = 1562 full blocks, leaving the last 49
    // points in no block.
    QCOMPARE(blocks.size(), std::size_t(100000 / 64));

    // The stretch cuts the series at both ends, off the block boundaries.
    ColumnReduction plain(xScale, -300.0, 7.3);
    plain.reduce(points, 1000.5, 98000.5);
    ColumnReduction summarised(xScale, -300.0, 7.3);
    summarised.reduce(points, 1000.5, 98000.5, &blocks);
    QVERIFY(plain.segments().size() > 4);
    // Block summaries must give exactly the same segments, not merely similar ones.
    QCOMPARE(summarised.segments(), plain.segments());
}

void tst_PlotLine::reducedDrawingMatchesEveryPoint()
{
    Viewport viewport;
    PlotLine plot;
    viewport.attach(plot);
    // The plot's own pen, two pixels wide: a point in the reduction's column c (its pixel x
    // rounded) covers exactly the pixel columns c - 1 and c, as the reduced stroke does.
    const QPen pen = plot.pen();
    // 200000 points spread over x 0..10. The view 2..8 shows 120000 of them, about 300 per pixel
    // column.
    const QVector<QPointF> points = randomSeries(200000, 10.0);
    plot.setData(points);
    viewport.x.setRange(2.0, 8.0);
    viewport.y.setRange(0.0, 1.0);

    const QImage reduced = viewport.render(plot);
    // The drawing must use fewer than 4800 segment points, against 120000 points in view.
    QVERIFY(plot.segments().size() < 3 * 4 * 400);

    QVector<QPointF> pixels;
    for (const QPointF& p : points) {
        // Maps x 2..8 onto pixels 0..400 and y 0..1 onto rows 300..0, the mapping the comparison
        // assumes the axes use.
        pixels.append(QPointF((p.x() - 2.0) / 6.0 * viewport.width, viewport.height - p.y() * viewport.height));
    }
    QImage full(viewport.width, viewport.height, QImage::Format_ARGB32_Premultiplied);
    full.fill(Background);
    {
        QPainter painter(&full);
        painter.setPen(pen);
        painter.drawPolyline(pixels.constData(), pixels.size());
    }

    // The joins between neighbouring columns connect their extremes rather than the actual
    // neighbouring points, so a column's span in one drawing may reach into its neighbours' in
    // the other, but never beyond them: each column of either drawing lies within the span of
    // the same column and its two neighbours in the other, to the two pixels of the pen. The
    // view's edge columns also show lines from beyond the view and are left out.
    const auto spans = [&](const QImage& image) {
        // −1 marks a column with no painted pixel.
        std::vector<std::pair<int, int>> span(viewport.width, {-1, -1});
        for (int column = 0; column < viewport.width; ++column) {
            for (int row = 0; row < viewport.height; ++row) {
                if (image.pixel(column, row) != Background.rgba()) {
                    if (span[column].first < 0)
                        span[column].first = row;
                    span[column].second = row;
                }
            }
        }
        return span;
    };
    const std::vector<std::pair<int, int>> drawn[2] = {spans(reduced), spans(full)};
    int differing = 0;
    // Starting at column 2 and stopping two short of the edge also keeps column ± 1 inside the
    // vectors.
    for (int column = 2; column < viewport.width - 2; ++column) {
        for (int i = 0; i < 2; ++i) {
            const auto& mine = drawn[i];
            const auto& other = drawn[1 - i];
            const int top = std::min({other[column - 1].first, other[column].first, other[column + 1].first});
            const int bottom = std::max({other[column - 1].second, other[column].second, other[column + 1].second});
            QVERIFY2(mine[column].first >= top - 2 && mine[column].second <= bottom + 2,
                     qPrintable(QString("%1 drawing, column %2: %3..%4 against %5..%6")
                                    .arg(i == 0 ? "reduced" : "full")
                                    .arg(column)
                                    .arg(mine[column].first)
                                    .arg(mine[column].second)
                                    .arg(top)
                                    .arg(bottom)));
        }
        for (int row = 0; row < viewport.height; ++row)
            differing += reduced.pixel(column, row) != full.pixel(column, row);
    }
    // Pixel-level differences must stay below 5% of the full drawing's painted pixels.
    QVERIFY2(differing < paintedPixels(full) / 20,
             qPrintable(QString("%1 of %2").arg(differing).arg(paintedPixels(full))));
}

void tst_PlotLine::cacheKeptWhilePanningInsideStretch_data()
{
    QTest::addColumn<double>("xShift");
    QTest::addColumn<double>("yShift");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("rebuilt");

    // A shift of 0.6 moves the view to 12.6..18.6, still inside the prepared 6..24.
    QTest::newRow("pan a tenth of the view") << 0.6 << 0.0 << 1.0 << false;
    // A shift of −5 gives 7..13, still inside the stretch.
    QTest::newRow("pan most of a view width back") << -5.0 << 0.0 << 1.0 << false;
    QTest::newRow("vertical pan") << 0.0 << 0.3 << 1.0 << false;
    // A shift of 7 gives 19..25, which passes 24, so the stretch is rebuilt.
    QTest::newRow("pan beyond the stretch") << 7.0 << 0.0 << 1.0 << true;
    // Halving the width to 3 forces a rebuild even though 12..15 lies inside the stretch.
    QTest::newRow("zoom in") << 0.0 << 0.0 << 0.5 << true;
    // This row widens only the x range, to 12..18.0006, which still lies inside 6..24 and keeps
    // the stretch.
    QTest::newRow("vertical zoom") << 0.0 << 0.0 << 1.0001 << false;
}

void tst_PlotLine::cacheKeptWhilePanningInsideStretch()
{
    QFETCH(double, xShift);
    QFETCH(double, yShift);
    QFETCH(double, zoom);
    QFETCH(bool, rebuilt);

    Viewport viewport;
    PlotLine plot;
    viewport.attach(plot);
    plot.setData(randomSeries(20000, 30.0));
    viewport.x.setRange(12.0, 18.0);
    viewport.y.setRange(0.0, 1.0);
    viewport.render(plot);
    // The prepared stretch is the view plus one view width on each side: 12..18 gives 6..24.
    QCOMPARE(plot.preparedLow(), 6.0);
    QCOMPARE(plot.preparedHigh(), 24.0);

    viewport.x.setRange(12.0 + xShift, 12.0 + xShift + 6.0 * zoom);
    viewport.y.setRange(yShift, yShift + 1.0);
    const QImage image = viewport.render(plot);
    QVERIFY(paintedPixels(image) > 0);
    // A change in preparedLow away from 6 is the test's sign of a rebuild.
    QCOMPARE(plot.preparedLow() != 6.0, rebuilt);
}

void tst_PlotLine::lineBetweenFarPointsCrossesTheView()
{
    Viewport viewport;
    PlotLine plot;
    viewport.attach(plot);
    // Both points lie far outside the 0..1 view, yet the segment joining them must cross it at y
    // 0.5, pixel row 150.
    plot.setData({{-100, 0.5}, {100, 0.5}});
    viewport.x.setRange(0.0, 1.0);
    viewport.y.setRange(0.0, 1.0);

    const QImage image = viewport.render(plot);
    // The left edge, the middle and the right edge must all be black, the pen colour expected by
    // default.
    for (const int column : {0, 200, 399})
        QCOMPARE(image.pixel(column, 150), QColor(Qt::black).rgba());
}

void tst_PlotLine::colourRecoloursThePen()
{
    Viewport viewport;
    PlotLine plot;
    viewport.attach(plot);
    plot.setData({{0, 0.5}, {1, 0.5}});
    viewport.x.setRange(0.0, 1.0);
    viewport.y.setRange(0.0, 1.0);
    plot.setColor(QColor(255, 0, 0));
    QCOMPARE(plot.pen().color(), QColor(255, 0, 0));
    // Pixel (200, 150) is the middle of the horizontal line at y 0.5.
    QCOMPARE(viewport.render(plot).pixel(200, 150), QColor(255, 0, 0).rgba());
}

void tst_PlotLine::unusableAxesDrawNothing_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<bool>("collapseLine");

    QTest::newRow("zero-width range") << 0.5 << 0.5 << false;
    QTest::newRow("NaN range") << std::nan("") << 1.0 << false;
    QTest::newRow("infinite range") << 0.0 << std::numeric_limits<double>::infinity() << false;
    QTest::newRow("y axis never laid out") << 0.0 << 1.0 << true;
}

void tst_PlotLine::unusableAxesDrawNothing()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(bool, collapseLine);

    Viewport viewport;
    PlotLine plot;
    viewport.attach(plot);
    // A vertical axis before its first layout has its line along x: no length along y.
    Axis fresh(Axis::LEFT);
    // Only this row swaps the canvas's y axis for one that has never been laid out.
    if (collapseLine)
        plot.setYAxis(&fresh);
    plot.setData({{0, 0.5}, {1, 0.5}});
    viewport.x.setRange(minimum, maximum);
    viewport.y.setRange(0.0, 1.0);
    // Nothing may be painted and no segments may be left for any unusable axis.
    QCOMPARE(paintedPixels(viewport.render(plot)), 0);
    QVERIFY(plot.segments().empty());
}

QTEST_MAIN(tst_PlotLine)
#include "tst_PlotLine.moc"
