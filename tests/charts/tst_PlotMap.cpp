/*
 * Exercises PlotMap, a raster plot of grid cells, by rendering it onto a PlotCanvas-based Viewport
 * and probing pixels, and by querying its cell lookups directly. Most tests fix the plot's range,
 * scale and grid size, write cells with setCell or the batch setCells, then read them back through
 * contains, cellAt, definedCellAt and cellIndex, or render and compare pixels at the centres of
 * the viewport's quarters. The fillTwoByTwo helper gives many tests the same small grid with three
 * set cells and one empty one. One test writes from a pool thread while the GUI thread keeps
 * rendering and querying, checking that each state it observes is complete.
 */
#include "charts/Axis.h"
#include "charts/PlotMap.h"
#include "tests/support/PlotCanvas.h"

#include <QPainter>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <climits>
#include <future>
#include <limits>
#include <optional>
#include <stdexcept>

using Charts::Axis;
using Charts::PlotMap;

namespace {

// Opaque pure colours let rendered pixels be compared exactly with QColor::rgba(); Background is
// what the canvas shows wherever no cell paints.
const QColor Red(255, 0, 0);
const QColor Green(0, 255, 0);
const QColor Blue(0, 0, 255);
const QColor Background = PlotCanvas::background();

// A square canvas whose side is kept in size, so tests can build a matching blank image; the
// default 200 puts the quarter centres at pixels 50 and 150.
struct Viewport : PlotCanvas
{
    explicit Viewport(int side = 200)
        : PlotCanvas(side, side)
        , size(side)
    {
    }
    int size;
};

// Field order is x, y, z, colour: z is the value the lookups return, and the colour is what the
// cell's pixel shows.
MapPoint point(double x, double y, double z, const QColor& colour)
{
    return MapPoint{x, y, z, colour};
}

// Cells (0, 0) red, (1, 0) green, (0, 1) blue on a 2 x 2 grid of unit cells from (0, 0); cell
// (1, 1) is never set.
void fillTwoByTwo(PlotMap& plot)
{
    // A range of 0..1 over 2 cells per side puts the centres at 0 and 1, so each cell is one unit
    // wide and the outer edges lie at -0.5 and 1.5.
    plot.setRange(0, 1, 0, 1);
    plot.setGridSize(2, 2);
    // On failure, QVERIFY only returns from this helper, so the calling test carries on after it.
    QVERIFY(plot.setCell(0, 0, point(0, 0, 1, Red)));
    QVERIFY(plot.setCell(1, 0, point(1, 0, 2, Green)));
    QVERIFY(plot.setCell(0, 1, point(0, 1, 3, Blue)));
}

// Spells a pixel out as red, green, blue and alpha for failure messages, where a raw QRgb would
// print as a single number.
QString describe(QRgb pixel)
{
    return QString("(%1, %2, %3, %4)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel)).arg(qAlpha(pixel));
}

} // namespace

// Each slot is one test; a _data slot fills the rows that its namesake then runs once per row.
class tst_PlotMap : public QObject
{
    Q_OBJECT
private slots:
    void propertiesSignalOnlyOnChange();
    void cellsLandWhereTheAxesPutThem_data();
    void cellsLandWhereTheAxesPutThem();
    void smoothingBlendsNeighbours();
    void clearedPlotPaintsNothing();
    void zeroWidthAxisPaintsNothing();
    void degenerateGridHasFiniteCells_data();
    void degenerateGridHasFiniteCells();
    void cellAcceptance_data();
    void cellAcceptance();
    void batchKeepsOrderAndRules();
    void cellIndex_data();
    void cellIndex();
    void containsOnlyDefinedCells_data();
    void containsOnlyDefinedCells();
    void cellAtOffTheGridIsUndefined();
    void resizeKeepsFittingCells();
    void emptyGridSizes_data();
    void emptyGridSizes();
    void badGridSizeThrowsAndKeepsPlot_data();
    void badGridSizeThrowsAndKeepsPlot();
    void writesFromPoolThreadWhilePainting();
    void recolorRepaintsFromTheValues();
};

void tst_PlotMap::propertiesSignalOnlyOnChange()
{
    PlotMap plot("1");
    QCOMPARE(plot.plotType(), int(Charts::Plot::MAP));
    QVERIFY(!plot.colorable());
    QVERIFY(plot.isVisible());
    QVERIFY(!plot.color().isValid());
    // No data yet: the bounds lose every comparison.
    QCOMPARE(plot.minX(), std::numeric_limits<double>::max());
    QCOMPARE(plot.maxY(), std::numeric_limits<double>::min());

    QSignalSpy names(&plot, &PlotMap::nameChanged);
    QSignalSpy visibility(&plot, &PlotMap::visibleChanged);
    QSignalSpy colours(&plot, &PlotMap::colorChanged);
    QSignalSpy redraws(&plot, &PlotMap::redrawRequest);
    // Each setter is called with the current value and with a new one, starting from name "1",
    // visible, no colour and no smoothing, so only one call per property changes anything.
    plot.setName("1");
    plot.setName("map");
    plot.setVisible(true);
    plot.setVisible(false);
    plot.setColor(Red);
    plot.setColor(Red);
    plot.setSmooth(false);
    plot.setSmooth(true);
    plot.setSmooth(true);
    QCOMPARE(names.count(), 1);
    QCOMPARE(names.at(0).at(0).toString(), QStringLiteral("map"));
    QCOMPARE(visibility.count(), 1);
    // colorChanged is emitted even though colorable() is false.
    QCOMPARE(colours.count(), 1);
    // Smoothing has no signal of its own here; switching it on requests exactly one redraw.
    QCOMPARE(redraws.count(), 1);
    QVERIFY(plot.smooth());
}

void tst_PlotMap::cellsLandWhereTheAxesPutThem_data()
{
    QTest::addColumn<QPointF>("xRange");
    QTest::addColumn<QPointF>("yRange");
    // Colours expected at the centres of the viewport's quarters: bottom left, bottom right,
    // top left, top right.
    QTest::addColumn<QVector<QColor>>("quarters");

    // A range of -0.5..1.5 over 200 pixels maps pixel 50 to coordinate 0 and pixel 150 to 1, the
    // two cell centres.
    QTest::newRow("cell (0, 0) at the minimum corner, bottom left")
        << QPointF(-0.5, 1.5) << QPointF(-0.5, 1.5) << QVector<QColor>{Red, Green, Blue, Background};
    // With y reversed, the image's top edge shows y = -0.5, so cell row 0 moves into the top
    // quarters.
    QTest::newRow("reversed y axis: minimum y at the top")
        << QPointF(-0.5, 1.5) << QPointF(1.5, -0.5) << QVector<QColor>{Blue, Background, Red, Green};
    QTest::newRow("reversed x axis: minimum x at the right")
        << QPointF(1.5, -0.5) << QPointF(-0.5, 1.5) << QVector<QColor>{Green, Red, Background, Blue};
    // x 0.5..1.5 and y -0.5..0.5 span exactly cell (1, 0), so every quarter is green.
    QTest::newRow("zoomed into cell (1, 0)")
        << QPointF(0.5, 1.5) << QPointF(-0.5, 0.5) << QVector<QColor>{Green, Green, Green, Green};
    // Over -2.5..3.5, pixel 50 maps to -1 and pixel 150 to 2, both outside the raster's edges at
    // -0.5 and 1.5.
    QTest::newRow("zoomed out: nothing spills beyond the raster")
        << QPointF(-2.5, 3.5) << QPointF(-2.5, 3.5) << QVector<QColor>{Background, Background, Background, Background};
}

void tst_PlotMap::cellsLandWhereTheAxesPutThem()
{
    QFETCH(QPointF, xRange);
    QFETCH(QPointF, yRange);
    QFETCH(QVector<QColor>, quarters);

    Viewport viewport;
    PlotMap plot;
    viewport.attach(plot);
    fillTwoByTwo(plot);
    viewport.x.setRange(xRange.x(), xRange.y());
    viewport.y.setRange(yRange.x(), yRange.y());

    const QImage image = viewport.render(plot);
    // Image rows grow downward while y grows upward, so row 150 is the bottom half; the order
    // matches the quarters column.
    const QVector<QPoint> probes{{50, 150}, {150, 150}, {50, 50}, {150, 50}};
    for (int i = 0; i < probes.size(); ++i) {
        const QRgb pixel = image.pixel(probes.at(i));
        QVERIFY2(pixel == quarters.at(i).rgba(), qPrintable(QString("quarter %1: %2").arg(i).arg(describe(pixel))));
    }
}

void tst_PlotMap::smoothingBlendsNeighbours()
{
    Viewport viewport;
    PlotMap plot;
    viewport.attach(plot);
    // One row of two cells, red then blue, stretched over the whole viewport.
    plot.setRange(0, 1, 0, 0);
    plot.setGridSize(2, 1);
    plot.setCell(0, 0, point(0, 0, 0, Red));
    plot.setCell(1, 0, point(1, 0, 1, Blue));
    // The cells sit at 0 and 1 and share an edge at 0.5, which this axis range maps to pixel 100;
    // pixels 99 and 101 straddle that edge.
    viewport.x.setRange(-0.5, 1.5);
    viewport.y.setRange(-0.5, 0.5);

    const QImage sharp = viewport.render(plot);
    QCOMPARE(sharp.pixel(99, 100), Red.rgba());
    QCOMPARE(sharp.pixel(101, 100), Blue.rgba());

    plot.setSmooth(true);
    const QImage smooth = viewport.render(plot);
    // With smoothing on, each probe next to the seam must carry a fair share of both red and blue,
    // not one pure colour.
    for (const int x : {99, 101}) {
        const QRgb pixel = smooth.pixel(x, 100);
        QVERIFY2(qRed(pixel) > 80 && qBlue(pixel) > 80, qPrintable(describe(pixel)));
    }
    // Far from the seam each cell keeps its own colour.
    QVERIFY(qRed(smooth.pixel(5, 100)) > 240);
    QVERIFY(qBlue(smooth.pixel(195, 100)) > 240);
}

void tst_PlotMap::clearedPlotPaintsNothing()
{
    Viewport viewport;
    PlotMap plot;
    viewport.attach(plot);
    fillTwoByTwo(plot);
    // The scales multiply the unscaled range, so the centres move to x 0, 2 and y 0, 3, and each
    // cell becomes 2 by 3.
    plot.setScale(2, 3);
    // Pixel 50 maps to x = -1 + 4 * 50 / 200 = 0, and image row 150 to y = -1.5 + 6 * 50 / 200 =
    // 0, the centre of red cell (0, 0).
    viewport.x.setRange(-1, 3);
    viewport.y.setRange(-1.5, 4.5);
    QCOMPARE(viewport.render(plot).pixel(50, 150), Red.rgba()); // the pixmap exists now

    plot.clearData();
    QCOMPARE(plot.gridWidth(), 0);
    QVERIFY(!plot.cellSize().isValid());
    // The range and scales stay.
    QCOMPARE(plot.maxX(), 2.0);
    QCOMPARE(plot.maxY(), 3.0);

    QImage blank(viewport.size, viewport.size, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Background);
    QCOMPARE(viewport.render(plot), blank);
    // Every quarter-unit step across the visible area must miss, including the old centres and
    // borders.
    for (double x = -1; x <= 3; x += 0.25)
        for (double y = -1.5; y <= 4.5; y += 0.25)
            QVERIFY(!plot.contains(x, y));
}

void tst_PlotMap::zeroWidthAxisPaintsNothing()
{
    Viewport viewport;
    PlotMap plot;
    viewport.attach(plot);
    fillTwoByTwo(plot);
    // A zero-width range gives no pixels-per-unit ratio to map with; the test expects the canvas
    // left blank.
    viewport.x.setRange(1, 1);
    viewport.y.setRange(-0.5, 1.5);

    QImage blank(viewport.size, viewport.size, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Background);
    QCOMPARE(viewport.render(plot), blank);
}

void tst_PlotMap::degenerateGridHasFiniteCells_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QRectF>("range"); // unscaled: x, y of the first centre, width, height
    QTest::addColumn<QSizeF>("scale");
    QTest::addColumn<QSizeF>("cellSize");

    // With a single column the x span is zero, so no spacing comes from it; the expected cell
    // width equals the x scale, 2, while three rows over 0..2 give a height of 1.
    QTest::newRow("one column") << 1 << 3 << QRectF(5, 0, 0, 2) << QSizeF(2, 1) << QSizeF(2, 1);
    QTest::newRow("one row") << 3 << 1 << QRectF(0, -4, 2, 0) << QSizeF(1, 3) << QSizeF(1, 3);
    QTest::newRow("one cell") << 1 << 1 << QRectF(7, 7, 0, 0) << QSizeF(0.5, 0.5) << QSizeF(0.5, 0.5);
}

void tst_PlotMap::degenerateGridHasFiniteCells()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(QRectF, range);
    QFETCH(QSizeF, scale);
    QFETCH(QSizeF, cellSize);

    Viewport viewport;
    PlotMap plot;
    viewport.attach(plot);
    plot.setScale(scale.width(), scale.height());
    plot.setRange(range.left(), range.right(), range.top(), range.bottom());
    plot.setGridSize(columns, rows);
    QCOMPARE(plot.cellSize(), cellSize);

    // Only the middle cell is set.
    const int column = columns / 2;
    const int row = rows / 2;
    // The point's unscaled x and y lie on the range, which setCell checks before it accepts a
    // point.
    QVERIFY(plot.setCell(column, row, point(range.left() + column, range.top() + row, 42, Red)));
    // In the one-column row this is column 0 and row 1, so the centre is (5 * 2, 1 * 1) = (10, 1).
    const QPointF centre((range.left() + column) * scale.width(), (range.top() + row) * scale.height());
    const double w = cellSize.width();
    const double h = cellSize.height();
    QVERIFY(plot.contains(centre.x(), centre.y()));
    // 0.45 of a cell from the centre stays inside it; 0.55 crosses the half-cell border into empty
    // space or an unset cell.
    QVERIFY(plot.contains(centre.x() + 0.45 * w, centre.y() - 0.45 * h));
    QCOMPARE(plot.cellAt(centre.x() - 0.45 * w, centre.y() + 0.45 * h).z, 42.0);
    QVERIFY(!plot.contains(centre.x() + 0.55 * w, centre.y()));
    QVERIFY(!plot.contains(centre.x(), centre.y() - 0.55 * h));

    // The axes show the raster with one cell to spare on every side, so the middle cell is in
    // the middle of the viewport and the corners are empty.
    viewport.x.setRange(plot.minX() - 1.5 * w, plot.maxX() + 1.5 * w);
    viewport.y.setRange(plot.minY() - 1.5 * h, plot.maxY() + 1.5 * h);
    const QImage image = viewport.render(plot);
    QCOMPARE(image.pixel(100, 100), Red.rgba());
    // Pixels 3 and 196 fall inside the spare cells at the corners.
    QCOMPARE(image.pixel(3, 3), Background.rgba());
    QCOMPARE(image.pixel(196, 196), Background.rgba());
}

void tst_PlotMap::cellAcceptance_data()
{
    QTest::addColumn<qint64>("column");
    QTest::addColumn<qint64>("row");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<bool>("accepted");

    // A 3 x 2 grid for x 10..12 and y 20..21.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The column must lie in 0..2 and the row in 0..1, and the point's own x and y must lie in
    // 10..12 and 20..21; a failure on either side refuses the point.
    QTest::newRow("inside") << qint64(1) << qint64(1) << 11.0 << 21.0 << true;
    QTest::newRow("at the range's corners") << qint64(2) << qint64(0) << 12.0 << 20.0 << true;
    QTest::newRow("column -1") << qint64(-1) << qint64(0) << 10.0 << 20.0 << false;
    QTest::newRow("column = nx") << qint64(3) << qint64(0) << 12.0 << 20.0 << false;
    QTest::newRow("row = ny") << qint64(0) << qint64(2) << 10.0 << 21.0 << false;
    // A column far beyond the int range is expected to be refused, not taken as some index inside
    // the grid.
    QTest::newRow("huge column") << std::numeric_limits<qint64>::max() << qint64(0) << 10.0 << 20.0 << false;
    QTest::newRow("x below range") << qint64(0) << qint64(0) << 9.5 << 20.0 << false;
    QTest::newRow("x above range") << qint64(2) << qint64(0) << 12.5 << 20.0 << false;
    QTest::newRow("y above range") << qint64(0) << qint64(1) << 10.0 << 21.5 << false;
    // NaN compares false with both ends of the range; these rows expect it to be refused.
    QTest::newRow("NaN x") << qint64(0) << qint64(0) << nan << 20.0 << false;
    QTest::newRow("NaN y") << qint64(0) << qint64(0) << 10.0 << nan << false;
}

void tst_PlotMap::cellAcceptance()
{
    QFETCH(qint64, column);
    QFETCH(qint64, row);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(bool, accepted);

    // One plot written cell by cell and one through the batch must agree.
    PlotMap single;
    PlotMap batch;
    for (PlotMap* plot : {&single, &batch}) {
        plot->setRange(10, 12, 20, 21);
        plot->setGridSize(3, 2);
    }
    const MapPoint p = point(x, y, 5, Green);
    QCOMPARE(single.setCell(column, row, p), accepted);
    // setCells takes parallel arrays and returns how many entries it stored, so one accepted point
    // gives 1.
    QCOMPARE(batch.setCells(&column, &row, &p, 1), std::size_t(accepted ? 1 : 0));

    for (PlotMap* plot : {&single, &batch}) {
        int defined = 0;
        // With scale 1 the cell centres are 10 + c and 20 + r; only the written cell may turn out
        // defined.
        for (int c = 0; c < 3; ++c) {
            for (int r = 0; r < 2; ++r) {
                if (!plot->contains(10 + c, 20 + r))
                    continue;
                ++defined;
                QCOMPARE(c, int(column));
                QCOMPARE(r, int(row));
                QCOMPARE(plot->cellAt(10 + c, 20 + r).z, 5.0);
            }
        }
        QCOMPARE(defined, accepted ? 1 : 0);
    }
}

void tst_PlotMap::batchKeepsOrderAndRules()
{
    Viewport viewport;
    PlotMap plot;
    viewport.attach(plot);
    plot.setRange(0, 1, 0, 1);
    plot.setGridSize(2, 2);
    viewport.x.setRange(-0.5, 1.5);
    viewport.y.setRange(-0.5, 1.5);

    // Entry 0 stores red at (0, 0); entry 1 is refused because x 7 lies outside 0..1; entry 2
    // overwrites (0, 0) with blue; entry 3 stores green at (1, 1); entry 4 is refused because (5,
    // 5) is off the 2 x 2 grid, which leaves 3.
    const qint64 columns[] = {0, 1, 0, 1, 5};
    const qint64 rows[] = {0, 0, 0, 1, 5};
    const MapPoint points[] = {point(0, 0, 1, Red), point(7, 0, 2, Red), point(0, 0, 3, Blue), point(1, 1, 4, Green),
                               point(0, 0, 5, Red)};
    QCOMPARE(plot.setCells(columns, rows, points, 5), std::size_t(3));

    // The later write to (0, 0) wins, both its value and its pixel.
    QCOMPARE(plot.cellAt(0, 0).z, 3.0);
    QVERIFY(!plot.contains(1, 0)); // refused: x outside the range
    QCOMPARE(plot.cellAt(1, 1).z, 4.0);
    const QImage image = viewport.render(plot);
    // Pixel (50, 150) is cell (0, 0), (150, 150) is cell (1, 0) and (150, 50) is cell (1, 1).
    QCOMPARE(image.pixel(50, 150), Blue.rgba());
    QCOMPARE(image.pixel(150, 150), Background.rgba());
    QCOMPARE(image.pixel(150, 50), Green.rgba());

    // A point without a colour leaves its pixel transparent, not the old colour.
    plot.setCell(0, 0, point(0, 0, 6, QColor()));
    QCOMPARE(viewport.render(plot).pixel(50, 150), Background.rgba());
}

void tst_PlotMap::cellIndex_data()
{
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<QPoint>("index");

    // Scales 2 and 3 on a 5 x 3 grid from (0, 0): cells 2 wide and 3 high, centred on
    // multiples of them.
    QTest::newRow("first centre") << QPointF(0, 0) << QPoint(0, 0);
    // The index is the nearest centre: 0.99 / 2 = 0.495 and 1.49 / 3 = 0.497 both still round to
    // 0.
    QTest::newRow("just inside the first cell") << QPointF(0.99, 1.49) << QPoint(0, 0);
    // Exactly halfway, 1 / 2 = 0.5 and 1.5 / 3 = 0.5, rounds up to index 1.
    QTest::newRow("on the border goes up") << QPointF(1, 1.5) << QPoint(1, 1);
    QTest::newRow("last centre") << QPointF(8, 6) << QPoint(4, 2);
    // -1.01 / 2 = -0.505 rounds to -1, so positions left of the grid give negative indices, not 0.
    QTest::newRow("left of the grid") << QPointF(-1.01, 0) << QPoint(-1, 0);
    // Indices beyond the int range come back clamped to its ends.
    QTest::newRow("far away is clamped") << QPointF(1e300, -1e300) << QPoint(INT_MAX, INT_MIN);
    // A NaN coordinate is expected to give INT_MIN, an index that no grid contains.
    QTest::newRow("NaN") << QPointF(std::numeric_limits<double>::quiet_NaN(), 0) << QPoint(INT_MIN, 0);
}

void tst_PlotMap::cellIndex()
{
    QFETCH(QPointF, position);
    QFETCH(QPoint, index);

    PlotMap plot;
    plot.setScale(2, 3);
    // A range of 0..4 over 5 columns and 0..2 over 3 rows gives an unscaled spacing of 1, which
    // the scales 2 and 3 multiply.
    plot.setRange(0, 4, 0, 2);
    plot.setGridSize(5, 3);
    QCOMPARE(plot.cellSize(), QSizeF(2, 3));
    QCOMPARE(plot.cellIndex(position.x(), position.y()), index);
}

void tst_PlotMap::containsOnlyDefinedCells_data()
{
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<double>("z"); // NaN: no defined cell there

    const double none = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("centre of cell (0, 0)") << QPointF(0, 0) << 1.0;
    // The grid's outer border is half a cell beyond the first centre, at -0.5.
    QTest::newRow("inside the outer half-cell border") << QPointF(-0.49, -0.49) << 1.0;
    // 0.2 and 1.3 round to column 0 and row 1.
    QTest::newRow("cell (0, 1)") << QPointF(0.2, 1.3) << 3.0;
    QTest::newRow("beyond the outer border") << QPointF(-0.51, 0) << none;
    // (1.49, 1.49) rounds to cell (1, 1), which fillTwoByTwo never sets, so nothing is found even
    // inside the raster.
    QTest::newRow("inside the border, on the never-set cell") << QPointF(1.49, 1.49) << none;
    QTest::newRow("NaN") << QPointF(none, 0) << none;
}

void tst_PlotMap::containsOnlyDefinedCells()
{
    QFETCH(QPointF, at);
    QFETCH(double, z);

    PlotMap plot;
    fillTwoByTwo(plot);
    const std::optional<MapPoint> cell = plot.definedCellAt(at.x(), at.y());
    // contains, definedCellAt and cellAt must agree; a NaN in the z column means none of them
    // finds a cell.
    QCOMPARE(plot.contains(at.x(), at.y()), !std::isnan(z));
    QCOMPARE(cell.has_value(), !std::isnan(z));
    if (cell) {
        QCOMPARE(cell->z, z);
        QCOMPARE(plot.cellAt(at.x(), at.y()).z, z);
    }
}

void tst_PlotMap::cellAtOffTheGridIsUndefined()
{
    PlotMap plot;
    fillTwoByTwo(plot);
    QCOMPARE(plot.cellAt(0, 1).colour, Blue);
    // Off the grid there is only an undefined point to give.
    QVERIFY(std::isnan(plot.cellAt(5, 5).z));
}

void tst_PlotMap::recolorRepaintsFromTheValues()
{
    Viewport viewport;
    PlotMap plot;
    viewport.attach(plot);
    fillTwoByTwo(plot); // values 1, 2, 3; cell (1, 1) empty
    // A point kept whole (not at its cell's own position) follows its value too.
    QVERIFY(plot.setCell(1, 1, point(0.5, 1, 4, Red)));
    // A NaN value without a colour still counts as a defined cell; it paints nothing until recolor
    // gives it a colour.
    QCOMPARE(plot.setCell(0, 1, point(0, 1, std::numeric_limits<double>::quiet_NaN(), QColor())), true);
    viewport.x.setRange(-0.5, 1.5);
    viewport.y.setRange(-0.5, 1.5);
    // This render comes before recolor, so the later render has to show the repainted cells rather
    // than a first paint.
    viewport.render(plot);

    QSignalSpy redraw(&plot, &Charts::Plot::redrawRequest);
    // Value v becomes grey level 50 v; NaN becomes yellow.
    const auto grey = [](const double* values, std::size_t count, QRgb* out) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = std::isnan(values[i]) ? qRgb(255, 255, 0) : qRgb(int(50 * values[i]), int(50 * values[i]), 0);
    };
    // All four cells are now defined, so the callback gets four values, recolor reports 4, and the
    // whole pass requests a single redraw.
    QCOMPARE(plot.recolor(grey), std::size_t(4));
    QCOMPARE(redraw.count(), 1);
    // Values 1, 2 and 4 become 50, 100 and 200 on both red and green.
    QCOMPARE(plot.cellAt(0, 0).colour, QColor(50, 50, 0));
    QCOMPARE(plot.cellAt(1, 0).colour, QColor(100, 100, 0));
    QCOMPARE(plot.cellAt(1, 1).colour, QColor(200, 200, 0));
    QCOMPARE(plot.cellAt(1, 1).z, 4.0); // values are untouched
    const QImage image = viewport.render(plot);
    QCOMPARE(image.pixel(50, 150), qRgb(50, 50, 0));
    QCOMPARE(image.pixel(150, 150), qRgb(100, 100, 0));
    QCOMPARE(image.pixel(50, 50), qRgb(255, 255, 0)); // the NaN cell
    QCOMPARE(image.pixel(150, 50), qRgb(200, 200, 0));

    // A colour of 0 leaves a cell transparent; after clearData there is nothing to recolour.
    QCOMPARE(plot.recolor([](const double*, std::size_t count, QRgb* out) { std::fill(out, out + count, 0u); }),
             std::size_t(4));
    QCOMPARE(viewport.render(plot).pixel(50, 150), Background.rgba());
    // A transparent cell reads back as an invalid colour, just like a point written without one.
    QVERIFY(!plot.cellAt(0, 0).colour.isValid());
    QCOMPARE(plot.cellAt(0, 0).z, 1.0);
    plot.clearData();
    // With no cell defined, there is nothing to hand to the callback, so the count is 0.
    QCOMPARE(plot.recolor(grey), std::size_t(0));
}

void tst_PlotMap::resizeKeepsFittingCells()
{
    Viewport viewport;
    PlotMap plot;
    viewport.attach(plot);
    fillTwoByTwo(plot);
    // The grid becomes 3 x 1 over 0..2: cells (0, 0) and (1, 0) keep their index and content, row
    // 1 with blue (0, 1) no longer exists, and the new cell (2, 0) starts undefined.
    plot.setRange(0, 2, 0, 0);
    plot.setGridSize(3, 1);
    QCOMPARE(plot.gridWidth(), 3);
    QCOMPARE(plot.gridHeight(), 1);

    QCOMPARE(plot.cellAt(0, 0).colour, Red);
    QCOMPARE(plot.cellAt(1, 0).colour, Green);
    QVERIFY(!plot.contains(2, 0));

    // Three cells over 200 pixels are about 67 pixels each, so pixels 33, 100 and 166 fall in
    // cells 0, 1 and 2.
    viewport.x.setRange(-0.5, 2.5);
    viewport.y.setRange(-0.5, 0.5);
    const QImage image = viewport.render(plot);
    QCOMPARE(image.pixel(33, 100), Red.rgba());
    QCOMPARE(image.pixel(100, 100), Green.rgba());
    QCOMPARE(image.pixel(166, 100), Background.rgba());
}

void tst_PlotMap::emptyGridSizes_data()
{
    QTest::addColumn<QVector<QSize>>("sizes"); // applied in turn to the filled 2 x 2 grid

    QTest::newRow("no columns") << QVector<QSize>{{0, 2}};
    QTest::newRow("no rows") << QVector<QSize>{{2, 0}};
    // Growing back to 3 x 3 must not bring back the cells that the empty size dropped.
    QTest::newRow("no columns, then cells again") << QVector<QSize>{{0, 2}, {3, 3}};
    QTest::newRow("no rows, then cells again") << QVector<QSize>{{2, 0}, {3, 3}};
    QTest::newRow("nothing at all, then cells again") << QVector<QSize>{{0, 0}, {3, 3}};
}

// Resizing through an empty grid must neither touch a missing image (the sanitizer build aborts
// on that) nor bring old cells back.
void tst_PlotMap::emptyGridSizes()
{
    QFETCH(QVector<QSize>, sizes);

    Viewport viewport;
    PlotMap plot;
    viewport.attach(plot);
    viewport.x.setRange(-0.5, 1.5);
    viewport.y.setRange(-0.5, 1.5);
    fillTwoByTwo(plot);
    for (const QSize& size : sizes)
        plot.setGridSize(size.width(), size.height());

    // Only the final size is checked; after an empty step, (0, 0) and (1, 0) stay undefined even
    // though the regrown grid covers them again.
    const QSize last = sizes.last();
    QCOMPARE(plot.gridWidth(), last.width());
    QCOMPARE(plot.gridHeight(), last.height());
    QVERIFY(!plot.definedCellAt(0, 0));
    QVERIFY(!plot.definedCellAt(1, 0));
    const QImage image = viewport.render(plot);
    QCOMPARE(image.pixelColor(50, 150), Background);
    QCOMPARE(image.pixelColor(150, 150), Background);
}

void tst_PlotMap::badGridSizeThrowsAndKeepsPlot_data()
{
    QTest::addColumn<qint64>("columns");
    QTest::addColumn<qint64>("rows");

    QTest::newRow("negative width, as from a wrapped int") << qint64(-5) << qint64(3);
    QTest::newRow("negative height") << qint64(3) << qint64(-1);
    // INT_MAX + 1 columns is more than the int width an image can have.
    QTest::newRow("width beyond an image") << qint64(INT_MAX) + 1 << qint64(1);
    // Each side fits in an int on its own, but their product does not fit the pixel count of a
    // single image.
    QTest::newRow("bytes would wrap") << qint64(INT_MAX) << qint64(INT_MAX);
}

void tst_PlotMap::badGridSizeThrowsAndKeepsPlot()
{
    QFETCH(qint64, columns);
    QFETCH(qint64, rows);

    PlotMap plot;
    fillTwoByTwo(plot);
    // After the throw, the previous 2 x 2 grid and its cells must still be there.
    QVERIFY_EXCEPTION_THROWN(plot.setGridSize(columns, rows), std::length_error);
    QCOMPARE(plot.gridWidth(), 2);
    QCOMPARE(plot.gridHeight(), 2);
    QCOMPARE(plot.cellAt(1, 0).colour, Green);
}

void tst_PlotMap::writesFromPoolThreadWhilePainting()
{
    constexpr int Side = 64;
    constexpr int Rounds = 4;
    // Cells span -0.5..63.5 over 192 pixels, 3 pixels each, so pixel 3 * i + 1 is the middle of
    // cell i.
    Viewport viewport(3 * Side); // three pixels per cell, so no cell bleeds into another
    PlotMap plot;
    viewport.attach(plot);
    viewport.x.setRange(-0.5, Side - 0.5);
    viewport.y.setRange(-0.5, Side - 0.5);

    std::promise<void> start;
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::atomic<int> paints{0};
    // The worker waits for start so that its writes and the GUI loop begin together; share() turns
    // the future into a copyable one, so the lambda itself can be copied.
    QThreadPool::globalInstance()->start([&, started = start.get_future().share()] {
        started.wait();
        // The whole cycle of a computation, again and again until the GUI thread has painted
        // often enough to have met every stage of it.
        for (int round = 0; round < Rounds || paints.load() < 20; ++round) {
            plot.clearData();
            plot.setScale(1, 1);
            plot.setRange(0, Side - 1, 0, Side - 1);
            plot.setGridSize(Side, Side);
            QVector<qint64> columns(Side);
            QVector<qint64> rows(Side);
            QVector<MapPoint> points(Side);
            for (int row = 0; row < Side; ++row) {
                for (int column = 0; column < Side; ++column) {
                    columns[column] = column;
                    rows[column] = row;
                    // Each cell's value is row * Side + column, so (10, 20) holds 20 * 64 + 10 =
                    // 1290.
                    points[column] = point(column, row, row * Side + column, Red);
                }
                // Even rows go through setCells and odd rows through setCell, so both write paths
                // run while painting goes on.
                if (row % 2 == 0)
                    plot.setCells(columns.constData(), rows.constData(), points.constData(), Side);
                else
                    for (int column = 0; column < Side; ++column)
                        plot.setCell(column, row, points.at(column));
            }
        }
        finished.set_value();
    });
    start.set_value();

    // Meanwhile the GUI thread paints and asks what the cursor information asks. Failures are
    // only counted here: leaving early would pull the plot from under the worker.
    QString failure;
    do {
        const QImage image = viewport.render(plot);
        // Any stage of the computation shows only finished pixels: the cell's colour or nothing.
        for (int i = 0; i < Side; i += 7) {
            // This probes every 7th diagonal cell (i, i); image rows run downward, hence Side - 1
            // - i.
            const QRgb pixel = image.pixel(3 * i + 1, 3 * (Side - 1 - i) + 1);
            if (pixel != Red.rgba() && pixel != Background.rgba())
                failure = "pixel " + describe(pixel);
        }
        // One query: between two, the worker may clear the cell.
        const std::optional<MapPoint> defined = plot.definedCellAt(10, 20);
        if (defined && defined->z != 20 * Side + 10)
            failure = "wrong cell value";
        const QSizeF cell = plot.cellSize();
        // An invalid size means the worker sits between clearData and setGridSize; any valid size
        // must be the final 1 by 1.
        if (cell.isValid() && cell != QSizeF(1, 1))
            failure = "cell size";
        // paints is atomic because the worker reads it in its loop condition.
        paints.fetch_add(1);
    } while (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready);
    done.get();

    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(paints.load() >= 20);
    const QImage image = viewport.render(plot);
    // Once the last round has written every row, the middle pixel of every cell is red.
    for (int y = 1; y < image.height(); y += 3)
        for (int x = 1; x < image.width(); x += 3)
            QCOMPARE(image.pixel(x, y), Red.rgba());
    // The last cell (63, 63) holds 63 * 64 + 63 = 4095.
    QCOMPARE(plot.cellAt(Side - 1, Side - 1).z, double(Side * Side - 1));
}

QTEST_MAIN(tst_PlotMap)
#include "tst_PlotMap.moc"
