/*
 * Tests ChartXY in an 800 x 600 scene seen through a frameless view without scroll bars. init
 * builds a chart with one line from (0, 0) to (10, 100) on the LEFT and BOTTOM axes set to 0..10
 * and 0..100, and cleanup deletes view and scene after each test function, so every test starts
 * from those ranges. Direct calls such as autoscale, zoom, translate and fitInView are checked
 * against exact ranges; interaction tests send real view events at pixels chosen through snapped
 * and use AxisMapping to check which data value sits under the pointer; rendering tests compare
 * pixels of renderScene images.
 */
#include "charts/AxisGraphicsWidget.h"
#include "charts/AxisMapping.h"
#include "charts/ChartXY.h"
#include "charts/ColorbarGraphicsWidget.h"
#include "charts/GraphicsTextWidget.h"
#include "charts/GraphicsViewport.h"
#include "charts/Legend.h"
#include "charts/PlotGrid.h"
#include "charts/PlotLine.h"
#include "charts/PlotMap.h"
#include "charts/QColorLinearInterpolator.h"
#include "charts/ScatterPointGraphicsWidget.h"
#include "tests/support/SceneImage.h"

#include <QApplication>
#include <QGraphicsGridLayout>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <limits>
#include <stdexcept>

using Charts::Axis;
using Charts::AxisMapping;
using Charts::ChartXY;
using Charts::Plot;
using Charts::PlotLine;
using Charts::PlotMap;

using Sides = QVector<Axis::Position>;

namespace {

// Exact colours, so rendered pixels can be compared with ==.
const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);

// A plot that takes every mouse press, as an editable plot would.
class GrabbingPlot : public Plot
{
public:
    GrabbingPlot()
        : Plot(LINE, QString(), true)
    {
    }
    // The plot's y extent is its own minY..maxY whatever x range is asked for.
    Range yRange(const Range&) const override { return Range{minY(), maxY(), QString()}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
    // Accepting the press makes this plot the scene's mouse grabber, so the following moves go to
    // it and not to the chart.
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override { event->accept(); }
    void clearData() override {}
};

QPair<double, double> rangeOf(const Axis* axis)
{
    return {axis->minimum(), axis->maximum()};
}

bool isFiniteRange(const Axis* axis)
{
    // Equal ends fail too: a range of zero width counts as broken here.
    return std::isfinite(axis->minimum()) && std::isfinite(axis->maximum()) && axis->minimum() != axis->maximum();
}

// The bottom axis's range is xRange and the left one's yRange (as (minimum, maximum) points).
void compareRanges(ChartXY* chart, QPointF xRange, QPointF yRange)
{
    // existingAxis only returns an axis already made, while axis() creates a missing one, as
    // degenerateRequestsKeepRangesFinite does for RIGHT.
    const Axis* x = chart->existingAxis(Axis::BOTTOM)->axis();
    const Axis* y = chart->existingAxis(Axis::LEFT)->axis();
    QCOMPARE(x->minimum(), xRange.x());
    QCOMPARE(x->maximum(), xRange.y());
    QCOMPARE(y->minimum(), yRange.x());
    QCOMPARE(y->maximum(), yRange.y());
}

} // namespace

class tst_ChartXY : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void addPlotRefusesBadArguments_data();
    void addPlotRefusesBadArguments();
    void firstPlotBringsOneGrid();
    void gridGoesBeneathOrOver();
    void equalScaleKeepsCellsSquare();
    void removeAndClearPlots();
    void autoscale_data();
    void autoscale();
    void autoscaleKeepsEdgeCellsWhole_data();
    void autoscaleKeepsEdgeCellsWhole();
    void zoom_data();
    void zoom();
    void translateAndFitInView();
    void degenerateRequestsKeepRangesFinite_data();
    void degenerateRequestsKeepRangesFinite();
    void titleComesAndGoes();
    void resizeFollowsTheScene();

    void wheelKeepsValueUnderPointer_data();
    void wheelKeepsValueUnderPointer();
    void leftDragPansByDraggedDistance();
    void plotTakingPressPreventsPan();
    void middleDragFitsRubberBand_data();
    void middleDragFitsRubberBand();
    void pinchZoomsAboutItsCentre_data();
    void pinchZoomsAboutItsCentre();

    void gridOverRasterAndOutline();
    void cursorInformation_data();
    void cursorInformation();
    void legendAndColourBarInRightStrip();
    void extremesKeepTheViewportInPlace_data();
    void extremesKeepTheViewportInPlace();

private:
    void layOut();
    QPoint toView(const QPointF& viewportPoint) const;
    QPointF snapped(const QPointF& viewportPoint) const;
    double valueAt(Axis::Position position, double pixel) const;
    void moveMouse(const QPointF& viewportPoint, Qt::MouseButtons buttons);
    void wheel(const QPointF& viewportPoint, int delta, Qt::KeyboardModifiers modifiers);
    QImage render() const;
    PlotMap* addRaster();

    QGraphicsScene* m_scene = nullptr;
    QGraphicsView* m_view = nullptr;
    ChartXY* m_chart = nullptr;
    PlotLine* m_line = nullptr;
};

void tst_ChartXY::init()
{
    m_scene = new QGraphicsScene;
    // The scene rectangle is the size the chart follows, as resizeFollowsTheScene shows.
    m_scene->setSceneRect(0, 0, 800, 600);
    m_view = new QGraphicsView(m_scene);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without grabbing the pinch gesture on the view's viewport widget, touch input would not
    // become the pinch that pinchZoomsAboutItsCentre relies on.
    m_view->viewport()->grabGesture(Qt::PinchGesture);
    m_view->resize(800, 600);
    m_chart = new ChartXY(m_scene);
    // The constructor puts the chart into the scene, which then owns it.
    QCOMPARE(m_chart->scene(), m_scene);
    m_line = m_chart->addPlotLine(Axis::LEFT, Axis::BOTTOM);
    m_line->setData({{0, 0}, {10, 100}});
    m_chart->axis(Axis::BOTTOM)->axis()->setRange(0, 10);
    m_chart->axis(Axis::LEFT)->axis()->setRange(0, 100);
    // Laid out once here so the viewport has its size before any test measures it.
    layOut();
}

void tst_ChartXY::cleanup()
{
    delete m_view;
    delete m_scene; // the scene owns the chart
    // Cleared so nothing from one test function is reached through a dangling pointer in the next.
    m_view = nullptr;
    m_scene = nullptr;
    m_chart = nullptr;
    m_line = nullptr;
}

void tst_ChartXY::layOut()
{
    // onResized comes first, then the layout is activated at once, so every geometry is final when
    // this returns instead of after the next event loop pass.
    m_chart->onResized();
    m_chart->layout()->activate();
}

QPoint tst_ChartXY::toView(const QPointF& viewportPoint) const
{
    // Viewport item coordinates go to scene coordinates and then to a whole view pixel;
    // mapFromScene rounds to a QPoint.
    return m_view->mapFromScene(m_chart->viewport()->mapToScene(viewportPoint));
}

// Where an event sent at the view pixel nearest to the point lands in the viewport.
QPointF tst_ChartXY::snapped(const QPointF& viewportPoint) const
{
    // A point such as x = 123.4 can only be hit at a whole pixel; mapping that pixel back gives
    // the position the chart really receives, so expected values are taken there.
    return m_chart->viewport()->mapFromScene(m_view->mapToScene(toView(viewportPoint)));
}

double tst_ChartXY::valueAt(Axis::Position position, double pixel) const
{
    // The mapping is built from the axis's current state, so each call reflects the latest zoom or
    // pan.
    return AxisMapping(*m_chart->existingAxis(position)->axis()).toValue(pixel);
}

// QTest's own mouse move does not carry held buttons to widgets.
void tst_ChartXY::moveMouse(const QPointF& viewportPoint, Qt::MouseButtons buttons)
{
    const QPoint at = toView(viewportPoint);
    // NoButton is the button that changed; the buttons argument carries those held down, which a
    // drag needs on every move.
    QMouseEvent event(QEvent::MouseMove, at, m_view->viewport()->mapToGlobal(at), Qt::NoButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(m_view->viewport(), &event);
}

void tst_ChartXY::wheel(const QPointF& viewportPoint, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPoint at = toView(viewportPoint);
    // An angle delta of (0, delta) is a vertical wheel turn; 120 is one notch.
    QWheelEvent event(at, m_view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view->viewport(), &event);
}

QImage tst_ChartXY::render() const
{
    return renderScene(*m_scene, 800, 600);
}

// A 2 x 2 raster of unit cells from (0, 0) that fills the viewport: (0, 0) red, (1, 0) and (0, 1)
// blue, (1, 1) never set.
PlotMap* tst_ChartXY::addRaster()
{
    // The raster comes first, so the grid made with it is painted over it.
    m_chart->clearPlots();
    // clearPlots deleted the line, so the pointer must not be used again.
    m_line = nullptr;
    PlotMap* map = m_chart->addPlotMap(Axis::LEFT, Axis::BOTTOM);
    // Cell centres run from 0 to 1 in each direction; with a 2 x 2 grid they are one unit apart,
    // so the cells reach from -0.5 to 1.5, the axis ranges set below.
    map->setRange(0, 1, 0, 1);
    map->setGridSize(2, 2);
    // The third field is the value shown by the cursor information over the cell, as
    // cursorInformation expects 1.25 there.
    map->setCell(0, 0, MapPoint{0, 0, 1.25, Red});
    map->setCell(1, 0, MapPoint{1, 0, 2.5, Blue});
    map->setCell(0, 1, MapPoint{0, 1, 3.75, Blue});
    m_chart->axis(Axis::BOTTOM)->axis()->setRange(-0.5, 1.5);
    m_chart->axis(Axis::LEFT)->axis()->setRange(-0.5, 1.5);
    return map;
}

void tst_ChartXY::addPlotRefusesBadArguments_data()
{
    QTest::addColumn<int>("ySide");
    QTest::addColumn<int>("xSide");
    QTest::addColumn<bool>("nullPlot");
    QTest::addColumn<QString>("message");

    QTest::newRow("y side BOTTOM, checked before the null plot")
        << int(Axis::BOTTOM) << int(Axis::BOTTOM) << true << "Y axis has to be LEFT or RIGHT";
    QTest::newRow("x side LEFT") << int(Axis::RIGHT) << int(Axis::LEFT) << false << "X axis has to be BOTTOM or TOP";
    QTest::newRow("null plot") << int(Axis::LEFT) << int(Axis::TOP) << true << "Can not add NULL plot";
}

void tst_ChartXY::addPlotRefusesBadArguments()
{
    QFETCH(int, ySide);
    QFETCH(int, xSide);
    QFETCH(bool, nullPlot);
    QFETCH(QString, message);

    // Taken before the call, to show that a refused plot leaves the list untouched.
    const QVector<Plot*> before = m_chart->plots();
    PlotLine plot;
    try {
        m_chart->addPlot(nullPlot ? nullptr : &plot, Axis::Position(ySide), Axis::Position(xSide));
        QFAIL("no exception");
    } catch (const std::logic_error& error) {
        QCOMPARE(QString(error.what()), message);
    }
    QCOMPARE(m_chart->plots(), before);
    // A refused call must not create the axes it named either.
    QVERIFY(!m_chart->existingAxis(Axis::TOP));
    QVERIFY(!m_chart->existingAxis(Axis::RIGHT));
    // TOP as the y side is refused by the convenience call as well.
    QVERIFY_EXCEPTION_THROWN(m_chart->addPlotLine(Axis::TOP, Axis::BOTTOM), std::logic_error);
    QCOMPARE(m_chart->plots(), before);
}

void tst_ChartXY::firstPlotBringsOneGrid()
{
    // A fixed type in the user range, which qgraphicsitem_cast relies on to recognise the chart.
    QCOMPARE(m_chart->type(), QGraphicsItem::UserType + 113);
    // The first plot brings a grid, placed after it in the list, so the list holds two.
    QCOMPARE(m_chart->plots().size(), 2);
    QCOMPARE(m_line->name(), QStringLiteral("1"));
    auto* grid = qobject_cast<Charts::PlotGrid*>(m_chart->plots().at(1));
    QVERIFY(grid);
    QVERIFY(grid->name().isEmpty());
    QCOMPARE(grid->xAxis(), m_line->xAxis());
    QCOMPARE(grid->yAxis(), m_line->yAxis());
    QCOMPARE(m_line->xAxis(), m_chart->existingAxis(Axis::BOTTOM)->axis());

    PlotLine* second = m_chart->addPlotLine(Axis::RIGHT, Axis::TOP);
    // Named 3, after the line (1) and the grid that holds the second place in the list.
    QCOMPARE(second->name(), QStringLiteral("3"));
    QCOMPARE(m_chart->plots(), (QVector<Plot*>{m_line, grid, second}));
    QCOMPARE(second->parent(), m_chart);
    // The chart now has both sides of each direction; TOP and LEFT are preferred.
    QCOMPARE(m_chart->xAxis(), m_chart->existingAxis(Axis::TOP));
    QCOMPARE(m_chart->yAxis(), m_chart->existingAxis(Axis::LEFT));

    // One redrawRequest per pen change; a count of 1 shows neither a missing nor an extra repaint.
    QSignalSpy repaint(second, &Plot::redrawRequest);
    second->setPen(QPen(Qt::green));
    QCOMPARE(repaint.count(), 1);
}

void tst_ChartXY::gridGoesBeneathOrOver()
{
    Plot* grid = m_chart->plots().at(1);
    PlotLine* second = m_chart->addPlotLine(Axis::LEFT, Axis::BOTTOM);
    // Beneath moves the grid to the front of the list, so it is painted before the other plots;
    // false moves it to the end.
    m_chart->setGridBeneath(true);
    QCOMPARE(m_chart->plots(), (QVector<Plot*>{grid, m_line, second}));
    m_chart->setGridBeneath(false);
    QCOMPARE(m_chart->plots(), (QVector<Plot*>{m_line, second, grid}));
    // Without a grid (plots cleared) there is nothing to move.
    m_chart->clearPlots();
    m_chart->setGridBeneath(true);
    QVERIFY(m_chart->plots().isEmpty());
}

void tst_ChartXY::equalScaleKeepsCellsSquare()
{
    // A 10 x 10 raster of one colour in the 800 x 600 chart.
    m_chart->clearPlots();
    m_line = nullptr;
    PlotMap* map = m_chart->addPlotMap(Axis::LEFT, Axis::BOTTOM);
    // Range 0..9 with a 10 x 10 grid gives unit cells, reaching from -0.5 to 9.5.
    map->setRange(0, 9, 0, 9);
    map->setGridSize(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            map->setCell(x, y, MapPoint{double(x), double(y), 1.0, Red});
    // The raster then covers the grid lines, so the red block scanned below is not cut by grey.
    m_chart->setGridBeneath(true);
    // From here on both axes must show the same number of pixels per data unit, through every
    // change below.
    m_chart->setEqualScale(true);
    layOut();
    m_chart->autoscale();
    // Pixels per data unit along an axis; the scale's sign follows the axis direction, hence abs.
    const auto pixelsPerUnit = [this](Axis::Position position) {
        return std::abs(AxisMapping(*m_chart->existingAxis(position)->axis()).scale());
    };
    // whole: the raster is all in view, so its red block shows the cells' shape.
    const auto squareCells = [&](const char* step, bool whole) {
        render(); // the paint that settles the ranges for the laid-out lengths
        QVERIFY2(qFuzzyCompare(pixelsPerUnit(Axis::BOTTOM), pixelsPerUnit(Axis::LEFT)), step);
        // The raster's red block is as wide as it is high, give or take a pixel's rounding.
        const QImage image = render();
        // The bounding box of every exactly red pixel, built by uniting one-pixel rectangles.
        QRect red;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == Red.rgb())
                    red |= QRect(x, y, 1, 1);
        QVERIFY2(!red.isEmpty(), step);
        // After a zoom or pan the viewport may clip the raster, so its visible box need not be
        // square.
        if (whole)
            QVERIFY2(std::abs(red.width() - red.height()) <= 2,
                     qPrintable(QStringLiteral("%1: %2 x %3").arg(step).arg(red.width()).arg(red.height())));
    };
    squareCells("autoscale", true);
    // The whole raster stays in view: the wider direction gets the extra room.
    QVERIFY(m_chart->existingAxis(Axis::LEFT)->axis()->minimum() < -0.5);
    QVERIFY(m_chart->existingAxis(Axis::BOTTOM)->axis()->minimum() < -0.5);
    // Sizes come and go without widening the view step by step.
    const QPair<double, double> fitted = rangeOf(m_chart->existingAxis(Axis::BOTTOM)->axis());
    for (const QSize size : {QSize(300, 500), QSize(800, 200), QSize(800, 600)}) {
        m_scene->setSceneRect(QRectF(QPointF(0, 0), QSizeF(size)));
        layOut();
        render();
    }
    QCOMPARE(rangeOf(m_chart->existingAxis(Axis::BOTTOM)->axis()), fitted);

    // Only the x sides are named; with equal scale the y axis must still follow so the scales stay
    // equal.
    m_chart->zoom(0.8, QPointF(100, 100), {Axis::BOTTOM, Axis::TOP}); // "X+"
    squareCells("zoom of x alone", false);
    m_chart->translate(QPointF(13, -7));
    squareCells("pan", false);
    // Scene and view both become 600 x 600, so the viewport's shape changes and the ranges must
    // adapt to it.
    m_scene->setSceneRect(0, 0, 600, 600);
    m_view->resize(600, 600);
    layOut();
    squareCells("resize", false);
    m_chart->autoscale();
    squareCells("autoscale in the new size", true);
    // A 300 x 50 band is far from square, so with equal scale one direction must get more than the
    // band asked for.
    m_chart->fitInView(QRectF(10, 10, 300, 50));
    squareCells("rubber band", false);

    // Switched off, each axis keeps its own scale again.
    m_chart->setEqualScale(false);
    // Zooming y alone by 0.5 now leaves the x scale as it was, so the two differ.
    m_chart->zoom(0.5, QPointF(100, 100), {Axis::LEFT, Axis::RIGHT});
    render();
    QVERIFY(!qFuzzyCompare(pixelsPerUnit(Axis::BOTTOM), pixelsPerUnit(Axis::LEFT)));
}

void tst_ChartXY::removeAndClearPlots()
{
    // Lives on the stack, so it must be out of the chart's list before clearPlots deletes the
    // plots.
    PlotLine outside;
    m_chart->addPlot(&outside, Axis::LEFT, Axis::BOTTOM);
    // Turns null when the line is deleted, showing that true means delete.
    QPointer<PlotLine> line = m_line;
    // A plot that is not in the list is skipped; a null one is not deleted.
    m_chart->removePlots({&outside, nullptr}, false);
    // Back to the line and the grid: outside was removed and the null entry ignored.
    QCOMPARE(m_chart->plots().size(), 2);
    m_chart->removePlots({m_line}, true);
    QVERIFY(line.isNull());
    QCOMPARE(m_chart->plots().size(), 1);

    m_chart->addPlot(&outside, Axis::LEFT, Axis::BOTTOM);
    QSignalSpy cleared(&outside, &Plot::redrawRequest);
    outside.setData({{0, 1}, {1, 2}});
    // Data is cleared, but the plots stay in the list.
    m_chart->clearPlotsData();
    QVERIFY(outside.points().empty());

    // clearPlots deletes every plot, the grid included; take ours out of the list first.
    m_chart->removePlots({&outside}, false);
    // With the line and outside removed, the grid is the only plot, at index 0.
    QPointer<Plot> grid = m_chart->plots().at(0);
    m_chart->clearPlots();
    QVERIFY(grid.isNull());
    QVERIFY(m_chart->plots().isEmpty());
}

void tst_ChartXY::autoscale_data()
{
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<bool>("emptyRaster");
    QTest::addColumn<Sides>("sides");
    QTest::addColumn<QPointF>("xRange");
    QTest::addColumn<QPointF>("yRange");

    // allPositions names every side, so both axes are fitted.
    const Sides all = ChartXY::allPositions();
    // x 0..10 has width 10, so a margin of 1 gives -1..11; y 10..30 has width 20 and margin 2,
    // giving 8..32.
    QTest::newRow("tenth of the width on each side")
        << QVector<QPointF>{{0, 10}, {10, 30}} << false << all << QPointF(-1, 11) << QPointF(8, 32);
    // y -5..-1 has width 4 and margin 0.4: -5.4..-0.6.
    QTest::newRow("all negative") << QVector<QPointF>{{-20, -5}, {-10, -1}} << false << all << QPointF(-21, -9)
                                  << QPointF(-5.4, -0.6);
    // A raster without cells must add no extent, giving the same ranges as the row before.
    QTest::newRow("all negative beside an empty raster")
        << QVector<QPointF>{{-20, -5}, {-10, -1}} << true << all << QPointF(-21, -9) << QPointF(-5.4, -0.6);
    // Only LEFT is fitted: x stays 0..10, and the y values of the points inside it, 0..20, get a
    // margin of 2.
    QTest::newRow("y fitted within the new x range only") << QVector<QPointF>{{0, 0}, {1, 10}, {2, 20}} << false
                                                          << Sides{Axis::LEFT} << QPointF(0, 10) << QPointF(-2, 22);
    // A zero-width extent is widened by 1 on each side in both constant rows: 5 gives 4..6 and 0
    // gives -1..1.
    QTest::newRow("constant value widens instead of collapsing")
        << QVector<QPointF>{{0, 5}, {10, 5}} << false << all << QPointF(-1, 11) << QPointF(4, 6);
    QTest::newRow("constant zero") << QVector<QPointF>{{0, 0}, {10, 0}} << false << all << QPointF(-1, 11)
                                   << QPointF(-1, 1);
    // With no plot but the grid left, the ranges stay those set in init.
    QTest::newRow("no data leaves the axes alone")
        << QVector<QPointF>() << false << all << QPointF(0, 10) << QPointF(0, 100);
    // A tenth of the width, not the difference of the tenths: they differ in the last bits.
    QTest::newRow("margin from the width") << QVector<QPointF>{{0.3, 0.7}, {9.1, 10}} << false << all
                                           << QPointF(-0.5799999999999998, 9.98) << QPointF(-0.2300000000000002, 10.93);
    // Width 2e308 is beyond the largest double and overflows to infinity, so the x range keeps
    // init's 0..10.
    QTest::newRow("extent wider than the largest double leaves the axis alone")
        << QVector<QPointF>{{-1e308, 0}, {1e308, 10}} << false << Sides{Axis::BOTTOM} << QPointF(0, 10)
        << QPointF(0, 100);
}

void tst_ChartXY::autoscale()
{
    QFETCH(QVector<QPointF>, points);
    QFETCH(bool, emptyRaster);
    QFETCH(Sides, sides);
    QFETCH(QPointF, xRange);
    QFETCH(QPointF, yRange);

    // A row without points deletes the line, leaving only the grid.
    if (points.isEmpty())
        m_chart->removePlots({m_line}, true);
    else
        m_line->setData(points);
    // The map is added without any cells.
    if (emptyRaster)
        m_chart->addPlotMap(Axis::LEFT, Axis::BOTTOM);
    m_chart->autoscale(sides);

    // Exactly: a fuzzy comparison would hide a margin that is off in the last bits.
    const Axis* x = m_chart->existingAxis(Axis::BOTTOM)->axis();
    const Axis* y = m_chart->existingAxis(Axis::LEFT)->axis();
    // In the margin row, for example, x 0.3..9.1 has width 8.8 and margin 0.88, and 0.3 - 0.88
    // rounds to -0.5799999999999998 in doubles.
    QVERIFY2(x->minimum() == xRange.x() && x->maximum() == xRange.y() && y->minimum() == yRange.x()
                 && y->maximum() == yRange.y(),
             qPrintable(QString("x %1 .. %2, y %3 .. %4")
                            .arg(x->minimum(), 0, 'g', 17)
                            .arg(x->maximum(), 0, 'g', 17)
                            .arg(y->minimum(), 0, 'g', 17)
                            .arg(y->maximum(), 0, 'g', 17)));
}

void tst_ChartXY::autoscaleKeepsEdgeCellsWhole_data()
{
    QTest::addColumn<double>("xScale");
    QTest::addColumn<QPointF>("xRange");
    // Cells at x = 0..3 reach from -0.5 to 3.5 times the scale; a tenth of that on each side.
    QTest::newRow("unit cells") << 1.0 << QPointF(-0.9, 3.9);
    // Scale 2.5: the cells span -1.25..8.75, width 10 and margin 1, giving -2.25..9.75; unit cells
    // span -0.5..3.5 with margin 0.4.
    QTest::newRow("scaled cells") << 2.5 << QPointF(-2.25, 9.75);
}

void tst_ChartXY::autoscaleKeepsEdgeCellsWhole()
{
    QFETCH(double, xScale);
    QFETCH(QPointF, xRange);
    // One row of four cells of which only the last has a colour: the others exist but are blank.
    m_chart->clearPlots();
    m_line = nullptr;
    PlotMap* map = m_chart->addPlotMap(Axis::LEFT, Axis::BOTTOM);
    // Scales the cell positions along x only.
    map->setScale(xScale, 1.0);
    map->setRange(0, 3, 0, 0);
    map->setGridSize(4, 1);
    for (int column = 0; column < 4; ++column)
        QVERIFY(map->setCell(column, 0, MapPoint{double(column), 0, double(column), column == 3 ? Red : QColor()}));
    // Hiding the grid keeps its lines out of the row of pixels scanned for red.
    for (Plot* plot : m_chart->plots())
        plot->setVisible(plot->plotType() != Plot::GRID);
    m_chart->autoscale();

    const Axis* x = m_chart->existingAxis(Axis::BOTTOM)->axis();
    const Axis* y = m_chart->existingAxis(Axis::LEFT)->axis();
    QVERIFY2(qAbs(x->minimum() - xRange.x()) < 1e-12 && qAbs(x->maximum() - xRange.y()) < 1e-12,
             qPrintable(QString("x %1 .. %2").arg(x->minimum()).arg(x->maximum())));
    // The single row at y = 0 reaches from -0.5 to 0.5; a tenth of 1 on each side gives -0.6..0.6.
    QVERIFY2(qAbs(y->minimum() + 0.6) < 1e-12 && qAbs(y->maximum() - 0.6) < 1e-12,
             qPrintable(QString("y %1 .. %2").arg(y->minimum()).arg(y->maximum())));

    // The red cell is drawn whole: as wide as a cell, with background between it and the frame.
    layOut();
    const QImage image = render();
    const QRectF area = m_chart->viewport()->mapRectToScene(m_chart->viewport()->boundingRect());
    // Pixels per cell: the viewport's width spread over the range's width (4.8 for unit cells, 12
    // for scaled ones), times the cell width.
    const double cellPixels = area.width() * xScale / (xRange.y() - xRange.x());
    const int row = int(area.center().y());
    int red = 0;
    int lastRed = -1;
    // The frame columns at both edges are left out of the count.
    for (int column = int(area.left()) + 1; column < int(area.right()); ++column) {
        if (image.pixelColor(column, row) == Red) {
            ++red;
            lastRed = column;
        }
    }
    QVERIFY2(qAbs(red - cellPixels) <= 2, qPrintable(QString("%1 red pixels, a cell is %2").arg(red).arg(cellPixels)));
    // The range ends 0.4 of a cell past the red cell's far edge in both rows (0.4 of 1, and 1 of
    // 2.5), so more than 0.3 of a cell of background must show.
    QVERIFY2(area.right() - lastRed > 0.3 * cellPixels,
             qPrintable(QString("red up to %1 of %2").arg(lastRed).arg(area.right())));
}

void tst_ChartXY::zoom_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<Sides>("sides");
    QTest::addColumn<QPointF>("xRange");
    QTest::addColumn<QPointF>("yRange");

    // The pointer sits at x = 2 and y = 25 (a fifth and a quarter along the axes).
    QTest::newRow("factor 1 changes nothing") << 1.0 << ChartXY::allPositions() << QPointF(0, 10) << QPointF(0, 100);
    // Factor 2 about x = 2: the 2 units left of it become 4 and the 8 right of it 16, giving
    // -2..18; y about 25 gives -25..175 the same way.
    QTest::newRow("factor 2 doubles the width about the pointer")
        << 2.0 << ChartXY::allPositions() << QPointF(-2, 18) << QPointF(-25, 175);
    // Halving about the same point: 2 - 1 = 1 and 2 + 4 = 6; for y, 25 - 12.5 and 25 + 37.5.
    QTest::newRow("factor 0.5 halves it") << 0.5 << ChartXY::allPositions() << QPointF(1, 6) << QPointF(12.5, 62.5);
    QTest::newRow("sides not listed are left alone") << 2.0 << Sides{Axis::LEFT} << QPointF(0, 10) << QPointF(-25, 175);
    QTest::newRow("non-positive factor is ignored")
        << 0.0 << ChartXY::allPositions() << QPointF(0, 10) << QPointF(0, 100);
}

void tst_ChartXY::zoom()
{
    QFETCH(double, factor);
    QFETCH(Sides, sides);
    QFETCH(QPointF, xRange);
    QFETCH(QPointF, yRange);

    const QRectF area = m_chart->viewport()->boundingRect();
    // Three quarters down from the top is a quarter up from the minimum, so y = 25 on 0..100.
    const QPointF pointer(area.width() / 5, area.height() * 3 / 4);
    m_chart->zoom(factor, pointer, sides);
    compareRanges(m_chart, xRange, yRange);
    if (QTest::currentTestFailed())
        return;
}

void tst_ChartXY::translateAndFitInView()
{
    const QRectF area = m_chart->viewport()->boundingRect();
    const Axis* x = m_chart->existingAxis(Axis::BOTTOM)->axis();
    const Axis* y = m_chart->existingAxis(Axis::LEFT)->axis();

    // Dragging the content right and down by a tenth moves the ranges left and up.
    m_chart->translate(QPointF(area.width() / 10, area.height() / 10));
    // A tenth of the width is 1 unit of x; a tenth of the height is 10 units of y.
    QCOMPARE(rangeOf(x), qMakePair(-1.0, 9.0));
    QCOMPARE(rangeOf(y), qMakePair(10.0, 110.0));

    // The right half and the upper half of the view, given corner to corner either way round.
    const QPointF centre = area.center();
    // The second rectangle has a negative width and the third a negative height; all three must
    // give the same ranges.
    for (const QRectF& rect : {QRectF(centre, area.topRight()).normalized(), QRectF(area.topRight(), centre),
                               QRectF(centre, area.topRight())}) {
        // Reset before each fit, so the fits do not build on one another.
        m_chart->axis(Axis::BOTTOM)->axis()->setRange(0, 10);
        m_chart->axis(Axis::LEFT)->axis()->setRange(0, 100);
        m_chart->fitInView(rect);
        QCOMPARE(rangeOf(x), qMakePair(5.0, 10.0));
        QCOMPARE(rangeOf(y), qMakePair(50.0, 100.0));
    }
}

void tst_ChartXY::degenerateRequestsKeepRangesFinite_data()
{
    QTest::addColumn<int>("request");
    QTest::addColumn<bool>("unlaidAxis");

    // 0: fit a zero-size rectangle, 1: fit a zero-width one, 2: zoom at NaN, 3: zoom by
    // infinity, 4: translate by infinity, 5..7: zoom, translate, fit on a new axis
    // whose line has no length yet.
    QTest::newRow("fit a point") << 0 << false;
    QTest::newRow("fit a vertical line") << 1 << false;
    QTest::newRow("zoom at a NaN point") << 2 << false;
    QTest::newRow("zoom by infinity") << 3 << false;
    QTest::newRow("translate by infinity") << 4 << false;
    QTest::newRow("zoom before layout") << 5 << true;
    QTest::newRow("translate before layout") << 6 << true;
    QTest::newRow("fit before layout") << 7 << true;
}

void tst_ChartXY::degenerateRequestsKeepRangesFinite()
{
    QFETCH(int, request);
    QFETCH(bool, unlaidAxis);

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The RIGHT axis is made now and not laid out: its line runs along x, zero long along y.
    Axis* right = m_chart->axis(Axis::RIGHT)->axis();
    right->setRange(0, 1);
    // Rows 5 to 7 reach only the RIGHT axis, whose line has no length along y.
    const Sides sides = unlaidAxis ? Sides{Axis::RIGHT} : ChartXY::allPositions();
    switch (request) {
    case 0:
        m_chart->fitInView(QRectF(50, 50, 0, 0), sides);
        break;
    case 1:
        m_chart->fitInView(QRectF(50, 50, 0, 30), sides);
        break;
    case 2:
        m_chart->zoom(0.5, QPointF(nan, nan), sides);
        break;
    case 3:
        m_chart->zoom(inf, QPointF(10, 10), sides);
        break;
    case 4:
        m_chart->translate(QPointF(inf, -inf), sides);
        break;
    case 5:
        m_chart->zoom(2, QPointF(10, 10), sides);
        break;
    case 6:
        m_chart->translate(QPointF(10, 10), sides);
        break;
    case 7:
        m_chart->fitInView(QRectF(10, 10, 30, 30), sides);
        break;
    }
    // Every axis must keep a finite range of nonzero width, whatever the request.
    for (const Axis::Position position : {Axis::LEFT, Axis::BOTTOM, Axis::RIGHT})
        QVERIFY(isFiniteRange(m_chart->existingAxis(position)->axis()));
    // Requests 0 to 4 are refused entirely: the laid-out axes keep init's ranges.
    if (request < 5) {
        QCOMPARE(rangeOf(m_chart->existingAxis(Axis::BOTTOM)->axis()), qMakePair(0.0, 10.0));
        QCOMPARE(rangeOf(m_chart->existingAxis(Axis::LEFT)->axis()), qMakePair(0.0, 100.0));
    }
    if (request == 5) // about the middle of the range
        QCOMPARE(rangeOf(right), qMakePair(-0.5, 1.5));
}

void tst_ChartXY::titleComesAndGoes()
{
    const double viewportTop = m_chart->viewport()->pos().y();
    // A title adds a title widget above the viewport and pushes the viewport down.
    m_chart->setTitle("Map");
    layOut();
    QCOMPARE(m_chart->title(), QStringLiteral("Map"));
    QCOMPARE(m_chart->titleFont().pointSize(), 18);
    QVERIFY(m_chart->viewport()->pos().y() > viewportTop);

    m_chart->setTitle(QString());
    layOut();
    // An empty title removes the widget instead of keeping an empty one that takes space.
    QVERIFY(!m_chart->titleWidget());
    QVERIFY(m_chart->title().isEmpty());
    QCOMPARE(m_chart->viewport()->pos().y(), viewportTop);
}

void tst_ChartXY::resizeFollowsTheScene()
{
    // Shown and exposed so that painting happens at all; the chart reacts to the new scene size
    // only then.
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    QSignalSpy resized(m_chart, &Charts::Chart::resized);
    m_scene->setSceneRect(0, 0, 500, 400);
    // The chart notices the new size when it next paints, then lays itself out over it.
    QTRY_COMPARE(m_chart->geometry(), QRectF(0, 0, 500, 400));
    QVERIFY(resized.count() >= 1);
    // The viewport's right edge in scene coordinates shows the layout now lies within the new
    // 500-wide scene.
    QTRY_VERIFY(m_chart->viewport()->mapRectToScene(m_chart->viewport()->boundingRect()).right() < 500);
}

void tst_ChartXY::wheelKeepsValueUnderPointer_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("xChanges");
    QTest::addColumn<bool>("yChanges");

    QTest::newRow("plain wheel: both directions") << Qt::KeyboardModifiers() << true << true;
    QTest::newRow("shift: vertical only") << Qt::KeyboardModifiers(Qt::ShiftModifier) << false << true;
    QTest::newRow("control: horizontal only") << Qt::KeyboardModifiers(Qt::ControlModifier) << true << false;
}

void tst_ChartXY::wheelKeepsValueUnderPointer()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, xChanges);
    QFETCH(bool, yChanges);

    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    // Snapped, so the values below are read at the exact point the wheel event lands on.
    const QPointF pointer = snapped(QPointF(123, 77));
    const double xValue = valueAt(Axis::BOTTOM, pointer.x());
    const double yValue = valueAt(Axis::LEFT, pointer.y());
    // One notch away from the user zooms by 0.9: widths 10 and 100 become 9 and 90 on the axes it
    // reaches.
    wheel(pointer, 120, modifiers);

    const Axis* x = m_chart->existingAxis(Axis::BOTTOM)->axis();
    const Axis* y = m_chart->existingAxis(Axis::LEFT)->axis();
    QCOMPARE(x->maximum() - x->minimum(), xChanges ? 9.0 : 10.0);
    QCOMPARE(y->maximum() - y->minimum(), yChanges ? 90.0 : 100.0);
    // Exact comparison: the value under the pointer must not drift at all.
    QCOMPARE(valueAt(Axis::BOTTOM, pointer.x()), xValue);
    QCOMPARE(valueAt(Axis::LEFT, pointer.y()), yValue);
}

void tst_ChartXY::leftDragPansByDraggedDistance()
{
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    // Both ends snapped, so the values compared afterwards belong to the pixels the events hit.
    const QPointF from = snapped(QPointF(100, 100));
    const QPointF to = snapped(QPointF(160, 130));
    const double xValue = valueAt(Axis::BOTTOM, from.x());
    const double yValue = valueAt(Axis::LEFT, from.y());

    QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, toView(from));
    // A halfway move makes the drag take two steps, and together they must give the whole
    // distance.
    moveMouse((from + to) / 2, Qt::LeftButton);
    moveMouse(to, Qt::LeftButton);
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, toView(to));

    // The data that was under the press is now under the release.
    QCOMPARE(valueAt(Axis::BOTTOM, to.x()), xValue);
    QCOMPARE(valueAt(Axis::LEFT, to.y()), yValue);
    const Axis* x = m_chart->existingAxis(Axis::BOTTOM)->axis();
    // Panning keeps the width of the range.
    QCOMPARE(x->maximum() - x->minimum(), 10.0);
}

void tst_ChartXY::plotTakingPressPreventsPan()
{
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    GrabbingPlot plot;
    m_chart->addPlot(&plot, Axis::LEFT, Axis::BOTTOM);
    QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, toView({100, 100}));
    moveMouse({160, 130}, Qt::LeftButton);
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, toView({160, 130}));
    // The ranges stay init's: the plot that took the press took the drag with it.
    QCOMPARE(rangeOf(m_chart->existingAxis(Axis::BOTTOM)->axis()), qMakePair(0.0, 10.0));
    QCOMPARE(rangeOf(m_chart->existingAxis(Axis::LEFT)->axis()), qMakePair(0.0, 100.0));
}

void tst_ChartXY::middleDragFitsRubberBand_data()
{
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");

    QTest::newRow("top left to bottom right") << QPointF(100, 50) << QPointF(300, 250);
    QTest::newRow("bottom right to top left") << QPointF(300, 250) << QPointF(100, 50);
    QTest::newRow("click without movement") << QPointF(100, 50) << QPointF(100, 50);
}

void tst_ChartXY::middleDragFitsRubberBand()
{
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);

    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    from = snapped(from);
    to = snapped(to);
    const bool moved = from != to;
    // The band's edges as data values: the smaller pixel x is the left value, and because pixel y
    // grows downwards the larger pixel y is the bottom value.
    const double left = valueAt(Axis::BOTTOM, std::min(from.x(), to.x()));
    const double right = valueAt(Axis::BOTTOM, std::max(from.x(), to.x()));
    const double bottom = valueAt(Axis::LEFT, std::max(from.y(), to.y()));
    const double top = valueAt(Axis::LEFT, std::min(from.y(), to.y()));

    QTest::mousePress(m_view->viewport(), Qt::MiddleButton, Qt::NoModifier, toView(from));
    // A click without movement sends no move and leaves the ranges as they were.
    if (moved)
        moveMouse(to, Qt::MiddleButton);
    QTest::mouseRelease(m_view->viewport(), Qt::MiddleButton, Qt::NoModifier, toView(to));

    const Axis* x = m_chart->existingAxis(Axis::BOTTOM)->axis();
    const Axis* y = m_chart->existingAxis(Axis::LEFT)->axis();
    if (!moved) {
        QCOMPARE(rangeOf(x), qMakePair(0.0, 10.0));
        QCOMPARE(rangeOf(y), qMakePair(0.0, 100.0));
        return;
    }
    QCOMPARE(rangeOf(x), qMakePair(left, right));
    QCOMPARE(rangeOf(y), qMakePair(bottom, top));
}

void tst_ChartXY::pinchZoomsAboutItsCentre_data()
{
    QTest::addColumn<bool>("overAxis"); // else over the viewport
    QTest::addColumn<int>("frame");     // the view's frame width in pixels

    QTest::newRow("viewport") << false << 0;
    QTest::newRow("viewport in a framed view") << false << 8;
    QTest::newRow("bottom axis") << true << 0;
    // The screen position must be mapped through the view's viewport widget, inside the frame.
    QTest::newRow("bottom axis in a framed view") << true << 8;
}

void tst_ChartXY::pinchZoomsAboutItsCentre()
{
    QFETCH(bool, overAxis);
    QFETCH(int, frame);

    // A box frame of this width moves the view's viewport widget inside the view, as the check
    // below confirms.
    if (frame > 0) {
        m_view->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_view->setLineWidth(frame);
        m_view->resize(800 + 2 * frame, 600 + 2 * frame);
    }
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    QCOMPARE(m_view->viewport()->pos(), QPoint(frame, frame));
    m_view->viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    // Only the gesture is under test: the first finger would otherwise also drag as a mouse.
    QCoreApplication::setAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents, false);
    // A made-up touch device for QTest's touch events.
    QTouchDevice* device = QTest::createTouchDevice();
    // The bottom axis lies right under the viewport, and shares its x coordinates.
    const double below = m_chart->viewport()->boundingRect().height() + 15;
    // The centre lies inside the viewport, or on the bottom axis 15 pixels under it.
    const QPointF centre = snapped(QPointF(300, overAxis ? below : 200));
    const double xValue = valueAt(Axis::BOTTOM, centre.x());

    // Two fingers spreading apart about the centre: a pinch that zooms in.
    QTest::touchEvent(m_view->viewport(), device)
        .press(0, toView(centre - QPointF(20, 0)), m_view->viewport())
        .press(1, toView(centre + QPointF(20, 0)), m_view->viewport());
    // Five moves take each finger 10 pixels further out per step, from 20 to 70 pixels from the
    // centre.
    for (int step = 1; step <= 5; ++step) {
        QTest::touchEvent(m_view->viewport(), device)
            .move(0, toView(centre - QPointF(20 + 10 * step, 0)), m_view->viewport())
            .move(1, toView(centre + QPointF(20 + 10 * step, 0)), m_view->viewport());
    }
    QTest::touchEvent(m_view->viewport(), device)
        .release(0, toView(centre - QPointF(70, 0)), m_view->viewport())
        .release(1, toView(centre + QPointF(70, 0)), m_view->viewport());

    // Restores the default for the tests that follow.
    QCoreApplication::setAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents, true);
    const Axis* x = m_chart->existingAxis(Axis::BOTTOM)->axis();
    // The fingers went from 40 to 140 pixels apart.
    QVERIFY2(x->maximum() - x->minimum() < 10.0, qPrintable(QString("%1 .. %2").arg(x->minimum()).arg(x->maximum())));
    // The value at the pinch centre must stay within 1e-9 of what it was before the zoom.
    QVERIFY2(std::abs(valueAt(Axis::BOTTOM, centre.x()) - xValue) < 1e-9,
             qPrintable(QString("%1 against %2").arg(valueAt(Axis::BOTTOM, centre.x())).arg(xValue)));
    // An axis zooms its own side only.
    if (overAxis)
        QCOMPARE(rangeOf(m_chart->existingAxis(Axis::LEFT)->axis()), qMakePair(0.0, 100.0));
}

void tst_ChartXY::gridOverRasterAndOutline()
{
    addRaster();
    const QImage image = render();
    const QRectF area = m_chart->viewport()->mapRectToScene(m_chart->viewport()->boundingRect());

    // x = 0 is the centre of cell column 0, a quarter of the way across: a major grid line.
    // Along it the red cell shows between the dashes, and the grid's grey over it.
    const int gridColumn = int(area.left() + area.width() / 4);
    // An eighth up from the bottom is y = -0.25, inside cell (0, 0).
    const int redRow = int(area.bottom() - area.height() / 8);
    int grey = 0;
    int red = 0;
    // From 5 rows below the centre to just above the bottom frame, this column runs over the red
    // cell (0, 0).
    for (int row = int(area.center().y()) + 5; row < int(area.bottom()) - 2; ++row) {
        const QColor pixel = image.pixelColor(gridColumn, row);
        grey += pixel == Charts::PlotGrid::majorColor();
        red += pixel == Red;
    }
    QVERIFY2(grey > 20 && red > 5, qPrintable(QString("%1 grey, %2 red").arg(grey).arg(red)));
    // Ten pixels right of the grid line, the cell shows plain red.
    QCOMPARE(image.pixelColor(gridColumn + 10, redRow), Red);
    // The undefined cell shows the background; the outline closes the viewport on the right.
    QCOMPARE(image.pixelColor(int(area.right()) - 10, int(area.top()) + 10), QColor(Qt::white));
    // The outline is black on the viewport's right edge; 3 pixels further out is background.
    QCOMPARE(image.pixelColor(int(area.right()), int(area.center().y())), QColor(Qt::black));
    QCOMPARE(image.pixelColor(int(area.right()) + 3, int(area.center().y())), QColor(Qt::white));
}

void tst_ChartXY::cursorInformation_data()
{
    QTest::addColumn<bool>("rasterMode");
    QTest::addColumn<QPointF>("fraction"); // of the viewport, from its top left
    QTest::addColumn<QString>("text");

    // Cell (0, 0) is the viewport's bottom left quarter, cell (1, 1) (undefined) the top right.
    QTest::newRow("coordinates") << false << QPointF(0.25, 0.75) << "X:%1 Y:%2";
    QTest::newRow("raster value") << true << QPointF(0.25, 0.75) << "1.25";
    QTest::newRow("raster value over an undefined cell") << true << QPointF(0.75, 0.25) << "";
}

void tst_ChartXY::cursorInformation()
{
    QFETCH(bool, rasterMode);
    QFETCH(QPointF, fraction);
    QFETCH(QString, text);

    PlotMap* map = addRaster();
    layOut();
    if (rasterMode)
        m_chart->setCursorInfoMap(map);
    // Mode 1 follows setCursorInfoMap; without that call it stays 0.
    QCOMPARE(m_chart->cursorInfoMode(), rasterMode ? 1 : 0);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    const QRectF area = m_chart->viewport()->boundingRect();
    const QPointF hover = snapped(QPointF(area.width() * fraction.x(), area.height() * fraction.y()));
    moveMouse(hover - QPointF(5, 5), Qt::NoButton);
    moveMouse(hover, Qt::NoButton);
    if (text.contains('%')) { // near (0, 0): the values at the pixel, in five digits
        // The values are cut to float and printed with 5 significant digits, the form the label is
        // expected in.
        text = text.arg(QString::number(float(valueAt(Axis::BOTTOM, hover.x())), 'g', 5))
                   .arg(QString::number(float(valueAt(Axis::LEFT, hover.y())), 'g', 5));
    }

    const QImage shown = render();
    // With cursor information off, the same scene renders without the box, the base the expected
    // image is drawn on.
    m_chart->changeShowCursorInfo(false);
    QVERIFY(!m_chart->showCursorInfo());
    QImage expected = render();
    if (!text.isEmpty()) {
        // The box and text as the chart should draw them, over the plain rendering.
        QPainter painter(&expected);
        // The text's baseline sits 8 pixels right of and 3 below the pointer; the box reaches one
        // font height up from 2 below the baseline and is 2 pixels wider than the text on each
        // side.
        const QPointF origin = m_chart->viewport()->mapToScene(hover) + QPointF(8, 3);
        const QFontMetricsF metrics(painter.fontMetrics());
        painter.fillRect(QRectF(origin.x() - 2, origin.y() + 2 - metrics.height(), metrics.horizontalAdvance(text) + 4,
                                metrics.height()),
                         QColor(255, 255, 255, 200));
        painter.setPen(Qt::black);
        painter.drawText(origin, text);
    }
    // Pixel for pixel: any difference in position, font or colour fails.
    QCOMPARE(shown, expected);
}

void tst_ChartXY::legendAndColourBarInRightStrip()
{
    Charts::Legend* legend = m_chart->addLegend(Axis::RIGHT);
    legend->setTitle("Z");
    Charts::ColorbarGraphicsWidget* bar = legend->addColorbar();
    QColorLinearInterpolator interpolator(Blue, Red);
    bar->setMinimum(0);
    bar->setMaximum(1);
    bar->setLabelCount(3);
    // A bar 150 rows high, read at offsets 9 and 9 + 149 in its own coordinates below.
    bar->setBarHeight(150);
    bar->setInterpolator(&interpolator);
    QCOMPARE(m_chart->legends(Axis::RIGHT), QVector<Charts::Legend*>{legend});
    layOut();
    // The legend's own layout settles its size first; the chart's second layOut then places the
    // viewport beside it.
    legend->layout()->activate();
    layOut();

    const QRectF area = m_chart->viewport()->mapRectToScene(m_chart->viewport()->boundingRect());
    const QPointF top = bar->mapToScene(QPointF(5, 9));
    const QPointF bottom = bar->mapToScene(QPointF(5, 9 + 149));
    QVERIFY2(top.x() > area.right(), qPrintable(QString::number(top.x())));
    QVERIFY(bottom.y() < 600);
    const QImage image = render();
    // The top row shows the colour of the maximum, the bottom row that of 1/150, one row's share
    // above the minimum.
    QCOMPARE(image.pixelColor(top.toPoint()), interpolator.interpolate(1.0));
    QCOMPARE(image.pixelColor(bottom.toPoint()), interpolator.interpolate(1.0 / 150));

    QPointer<Charts::Legend> gone = legend;
    // Clearing deletes the legend, as the QPointer shows.
    m_chart->clearLegends();
    QVERIFY(gone.isNull());
    QVERIFY(m_chart->legends(Axis::RIGHT).isEmpty());
}

void tst_ChartXY::extremesKeepTheViewportInPlace_data()
{
    QTest::addColumn<int>("titleLength");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("labelLength"); // of each entry's text
    QTest::addColumn<double>("xMaximum");

    QTest::newRow("ordinary chart") << 10 << 3 << 5 << 10.0;
    QTest::newRow("a 3 MB title") << 3 * 1024 * 1024 << 3 << 5 << 10.0;
    QTest::newRow("a 300-character title") << 300 << 3 << 5 << 10.0;
    // Hundreds of entries cannot all fit the 600 pixels of height; those left out are counted
    // instead.
    QTest::newRow("400 categories") << 10 << 400 << 4 << 10.0;
    QTest::newRow("300 categories") << 10 << 300 << 4 << 10.0;
    QTest::newRow("a 3 MB category") << 10 << 4 << 3 * 1024 * 1024 << 10.0;
    // Six-digit labels over 800 pixels need ticks further apart to stay clear of each other.
    QTest::newRow("x labels of six digits at 800 pixels") << 10 << 3 << 5 << 123456.7;
}

// Whatever the texts, the chart keeps its viewport where an ordinary chart has it: the title
// is elided to the chart's width, a legend takes at most a third of it and shows the entries
// that fit, the rest counted in "... and N more", and no two x tick labels overlap.
void tst_ChartXY::extremesKeepTheViewportInPlace()
{
    QFETCH(int, titleLength);
    QFETCH(int, entries);
    QFETCH(int, labelLength);
    QFETCH(double, xMaximum);

    m_chart->setTitle(QString(titleLength, QLatin1Char('T')));
    m_chart->axis(Axis::BOTTOM)->axis()->setRange(0, xMaximum);
    Charts::Legend* legend = m_chart->addLegend(Axis::RIGHT);
    legend->setTitle("kind");
    for (int i = 0; i < entries; ++i) {
        ScatterPoint point;
        point.shape = ScatterPoint::FILLED_SQUARE;
        point.colour = Qt::red;
        // Each label is i padded on the left with 'c' to labelLength: 7 at length 4 becomes
        // "ccc7".
        point.label = QString::number(i).rightJustified(labelLength, QLatin1Char('c'));
        legend->addEntry(point);
    }
    layOut();
    legend->layout()->activate();
    layOut();

    const QRectF chart(0, 0, 800, 600);
    const QRectF area = m_chart->viewport()->mapRectToScene(m_chart->viewport()->boundingRect());
    const QRectF legendRect = legend->mapRectToScene(legend->boundingRect());
    // A third of 800, about 267 pixels, at most.
    QVERIFY2(legendRect.width() <= chart.width() / 3, qPrintable(QString::number(legendRect.width())));
    QVERIFY(chart.contains(legendRect));
    // 350 x 400 is the least the viewport may keep, whatever the texts.
    QVERIFY2(area.width() >= 350 && area.height() >= 400,
             qPrintable(QString("%1x%2").arg(area.width()).arg(area.height())));
    QVERIFY(area.right() <= legendRect.left());
    QVERIFY(m_chart->titleWidget()->size().width() <= chart.width() - 20);
    // Elision is only for display: the stored title keeps every character.
    QCOMPARE(m_chart->title().size(), titleLength);

    // The shown entries stand inside the chart, and with the hidden ones make all of them.
    int shown = 0;
    for (const Charts::ScatterPointGraphicsWidget* entry : legend->entries()) {
        if (!entry->isVisible())
            continue;
        ++shown;
        QVERIFY(chart.contains(entry->mapRectToScene(entry->boundingRect())));
    }
    QCOMPARE(shown + legend->hiddenEntryCount(), entries);
    QCOMPARE(legend->moreWidget()->isVisible(), shown < entries);
    if (shown < entries) {
        QCOMPARE(legend->moreWidget()->text(), QStringLiteral("... and %1 more").arg(entries - shown));
        QVERIFY(chart.contains(legend->moreWidget()->mapRectToScene(legend->moreWidget()->boundingRect())));
        QVERIFY(shown >= 10);
    }

    const Axis* x = m_chart->axis(Axis::BOTTOM)->axis();
    const Charts::TickLabels& ticks = x->tickLabels();
    const QFontMetricsF metrics(x->labelFont());
    const AxisMapping mapping(*x);
    for (int i = 1; i < ticks.values.size(); ++i) {
        // Pixel distance between neighbouring ticks; it must exceed half of each label's width
        // added together, the test's measure of two labels not overlapping.
        const double apart = mapping.toPixel(ticks.values.at(i)) - mapping.toPixel(ticks.values.at(i - 1));
        const double halves = (metrics.horizontalAdvance(ticks.texts.at(i))
                               + metrics.horizontalAdvance(ticks.texts.at(i - 1)))
                              / 2;
        QVERIFY2(apart > halves, qPrintable(ticks.texts.at(i - 1) + " and " + ticks.texts.at(i)));
    }
}

QTEST_MAIN(tst_ChartXY)
#include "tst_ChartXY.moc"
