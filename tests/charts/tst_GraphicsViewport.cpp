/*
 * Drives a GraphicsViewport in a bare QGraphicsScene by sending it synthetic scene mouse and wheel
 * events and by painting it into an image, then checks the signals it emits and what it passes on
 * to its plots. Before each test function, init places a fresh viewport at (20, 10) with a size of
 * 200 by 100. After it, cleanup deletes the scene, which deletes the viewport item with it. The
 * mouse helper takes positions in item coordinates and derives the scene position from them.
 * BandPlot is a minimal Plot that fills a fixed rectangle and counts the presses and moves it
 * receives.
 */
#include "charts/GraphicsViewport.h"
#include "charts/Plot.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QPainter>
#include <QtTest>

using Charts::Axis;
using Charts::GraphicsViewport;
using Charts::Plot;

using Sides = QVector<Axis::Position>;

namespace {

// Fills a band of the viewport with its colour and records what it was offered.
class BandPlot : public Plot
{
public:
    // Builds a LINE plot with an empty name. acceptsPress decides whether the presses it gets are
    // accepted, which the tests use to see whether the viewport then holds back its own gestures.
    BandPlot(const QColor& colour, const QRectF& band, bool acceptsPress = false)
        : Plot(LINE, QString(), true)
        , band(band)
        , acceptsPress(acceptsPress)
    {
        setColor(colour);
    }

    // Reports the plot's own minY and maxY whatever x range is asked for, since a band has no
    // series to search.
    Range yRange(const Range&) const override { return Range{minY(), maxY(), QString()}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        // Fills the band in item coordinates. Parts that reach past the viewport would show only
        // if the viewport did not clip.
        painter->fillRect(band, color());
    }
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override
    {
        // Counts every press, accepted or not, so a test can tell that the viewport passed it on.
        ++presses;
        // An accepted press is expected to stop the viewport from starting a pan or a rubber band.
        if (acceptsPress)
            event->accept();
    }
    // Counts moves whether or not a button is held or a pan is running.
    void mouseMoveEvent(QGraphicsSceneMouseEvent*) override { ++moves; }
    // There is no stored data to drop.
    void clearData() override {}

    QRectF band;
    bool acceptsPress;
    // These counters are incremented by the event handlers and read by the tests after the events
    // have been sent.
    int presses = 0;
    int moves = 0;
};

} // namespace

// Each private slot runs as a test function, with init before it and cleanup after it. A _data
// slot feeds rows to the slot of the same name.
class tst_GraphicsViewport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void paintsVisiblePlotsInOrderClipped();
    void wheel_data();
    void wheel();
    void leftDragPans();
    void pressAtOriginStartsNoPan();
    void plotAcceptingPressBlocksPanAndBand();
    void rubberBandFitsNormalisedRectangle_data();
    void rubberBandFitsNormalisedRectangle();
    void destroyedPlotLeavesTheList();
    void gesturesAHostSwitchesOn_data();
    void gesturesAHostSwitchesOn();

private:
    // Sends one event straight to the viewport, so the scene does no hit testing and no grabbing.
    void mouse(QEvent::Type type, Qt::MouseButton button, const QPointF& pos,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    QGraphicsScene* m_scene = nullptr;
    GraphicsViewport* m_viewport = nullptr;
};

void tst_GraphicsViewport::init()
{
    m_scene = new QGraphicsScene;
    m_viewport = new GraphicsViewport;
    m_scene->addItem(m_viewport);
    // The offset position makes item and scene coordinates differ, so a mix-up of pos and scenePos
    // shows. Item coordinates run 0..200 by 0..100.
    m_viewport->setGeometry(QRectF(20, 10, 200, 100));
}

void tst_GraphicsViewport::cleanup()
{
    // The scene owns the item, so the viewport goes with it and is not deleted on its own.
    delete m_scene;
    m_scene = nullptr;
    m_viewport = nullptr;
}

void tst_GraphicsViewport::mouse(QEvent::Type type, Qt::MouseButton button, const QPointF& pos,
                                 Qt::KeyboardModifiers modifiers)
{
    QGraphicsSceneMouseEvent event(type);
    event.setModifiers(modifiers);
    event.setButton(button);
    // A release reports no button still held; a press or a move reports the button as held, as
    // during a real drag.
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : button);
    event.setPos(pos);
    // mapToScene adds the viewport's position: item (50, 50) becomes scene (70, 60).
    event.setScenePos(m_viewport->mapToScene(pos));
    m_scene->sendEvent(m_viewport, &event);
}

void tst_GraphicsViewport::paintsVisiblePlotsInOrderClipped()
{
    // A distinct item type lets qgraphicsitem_cast tell viewports apart from other items.
    QCOMPARE(m_viewport->type(), QGraphicsItem::UserType + 115);
    QCOMPARE(m_viewport->pos(), QPointF(20, 10));
    QCOMPARE(m_viewport->boundingRect(), QRectF(0, 0, 200, 100));

    // The lower band reaches beyond the viewport; the upper one overlaps its right half.
    BandPlot lower(Qt::red, QRectF(-50, -50, 400, 300));
    BandPlot upper(Qt::blue, QRectF(100, 0, 100, 100));
    BandPlot hidden(Qt::green, QRectF(0, 0, 200, 100));
    // An invisible plot must be skipped, so green never appears in the image.
    hidden.setVisible(false);
    // Plots paint in the order they were appended, so blue, drawn after red, covers it in the
    // right half.
    m_viewport->appendPlot(&lower);
    m_viewport->appendPlot(&upper);
    m_viewport->appendPlot(&hidden);

    // QSignalSpy stores each argument in a QVariant, so the QPainter* argument of afterPaint needs
    // a registered metatype.
    qRegisterMetaType<QPainter*>();
    QSignalSpy afterPaint(m_viewport, &GraphicsViewport::afterPaint);
    QImage image(240, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // Translating by the item's position puts item (0, 0) at image pixel (20, 10), as
        // rendering the scene would.
        painter.translate(m_viewport->pos());
        m_viewport->paint(&painter, nullptr, nullptr);
    }
    QCOMPARE(afterPaint.count(), 1);
    // Item (50, 50) lies in red's band only. Item (150, 50) lies in both bands and shows blue, the
    // later plot.
    QCOMPARE(image.pixelColor(20 + 50, 10 + 50), QColor(Qt::red));
    QCOMPARE(image.pixelColor(20 + 150, 10 + 50), QColor(Qt::blue));
    // Red's band starts at x = -50, so white here shows that paint clips to the 200 by 100
    // bounding rectangle.
    QCOMPARE(image.pixelColor(10, 50), QColor(Qt::white));  // left of the viewport
    QCOMPARE(image.pixelColor(70, 115), QColor(Qt::white)); // below it
}

void tst_GraphicsViewport::wheel_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<double>("factor");
    QTest::addColumn<Sides>("sides");

    const Sides all{Axis::LEFT, Axis::RIGHT, Axis::TOP, Axis::BOTTOM};
    const Sides vertical{Axis::LEFT, Axis::RIGHT};
    const Sides horizontal{Axis::TOP, Axis::BOTTOM};
    // A delta of +120, one notch away from the user, asks for a factor of 0.9. Any other delta,
    // zero included, asks for 1.1.
    QTest::newRow("away from the user zooms in") << 120 << Qt::KeyboardModifiers() << 0.9 << all;
    QTest::newRow("towards the user zooms out") << -120 << Qt::KeyboardModifiers() << 1.1 << all;
    QTest::newRow("zero delta zooms out") << 0 << Qt::KeyboardModifiers() << 1.1 << all;
    // Shift limits the zoom to the vertical axes and Control to the horizontal ones. With both
    // held, the shift case applies.
    QTest::newRow("shift: vertical only") << 120 << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0.9 << vertical;
    QTest::newRow("control: horizontal only") << 120 << Qt::KeyboardModifiers(Qt::ControlModifier) << 0.9 << horizontal;
    QTest::newRow("shift and control: vertical only")
        << -120 << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier) << 1.1 << vertical;
}

void tst_GraphicsViewport::wheel()
{
    QFETCH(int, delta);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(double, factor);
    QFETCH(Sides, sides);

    QSignalSpy zoom(m_viewport, &GraphicsViewport::zoomRequested);
    QGraphicsSceneWheelEvent event(QEvent::GraphicsSceneWheel);
    event.setDelta(delta);
    event.setModifiers(modifiers);
    // Only the item position is set, and that is the point expected back as the zoom centre.
    event.setPos(QPointF(30, 40));
    m_scene->sendEvent(m_viewport, &event);

    QCOMPARE(zoom.count(), 1);
    // zoomRequested carries the factor, then the centre in item coordinates, then the sides to
    // zoom.
    QCOMPARE(zoom.at(0).at(0).toDouble(), factor);
    QCOMPARE(zoom.at(0).at(1).toPointF(), QPointF(30, 40));
    QCOMPARE(zoom.at(0).at(2).value<Sides>(), sides);
}

void tst_GraphicsViewport::leftDragPans()
{
    BandPlot plot(Qt::red, QRectF());
    m_viewport->appendPlot(&plot);
    QSignalSpy pan(m_viewport, &GraphicsViewport::translationRequested);
    // Each move made while the left button is held reports the step from the previous position,
    // not from the press: (60,45) − (50,50) = (10,−5), then (62,47) − (60,45) = (2,2).
    mouse(QEvent::GraphicsSceneMousePress, Qt::LeftButton, QPointF(50, 50));
    mouse(QEvent::GraphicsSceneMouseMove, Qt::LeftButton, QPointF(60, 45));
    mouse(QEvent::GraphicsSceneMouseMove, Qt::LeftButton, QPointF(62, 47));
    mouse(QEvent::GraphicsSceneMouseRelease, Qt::LeftButton, QPointF(62, 47));
    // This move comes after the release with no button held, so it must not pan.
    mouse(QEvent::GraphicsSceneMouseMove, Qt::NoButton, QPointF(80, 80));

    QCOMPARE(pan.count(), 2);
    QCOMPARE(pan.at(0).at(0).toPointF(), QPointF(10, -5));
    QCOMPARE(pan.at(1).at(0).toPointF(), QPointF(2, 2));
    // A plain left drag pans all four sides.
    QCOMPARE(pan.at(0).at(1).value<Sides>(), GraphicsViewport::allSides());
    QCOMPARE(plot.presses, 1);
    QCOMPARE(plot.moves, 3); // every move reaches the plots, panning or not
}

void tst_GraphicsViewport::pressAtOriginStartsNoPan()
{
    QSignalSpy pan(m_viewport, &GraphicsViewport::translationRequested);
    // A press at exactly (0, 0) is expected to start no pan, so the following move emits nothing.
    mouse(QEvent::GraphicsSceneMousePress, Qt::LeftButton, QPointF(0, 0));
    mouse(QEvent::GraphicsSceneMouseMove, Qt::LeftButton, QPointF(10, 10));
    QCOMPARE(pan.count(), 0);
}

void tst_GraphicsViewport::plotAcceptingPressBlocksPanAndBand()
{
    BandPlot plot(Qt::red, QRectF(), true);
    m_viewport->appendPlot(&plot);
    QSignalSpy pan(m_viewport, &GraphicsViewport::translationRequested);
    QSignalSpy fit(m_viewport, &GraphicsViewport::fitInViewRequested);
    // Left would pan and middle would draw a rubber band. Because the plot accepts each press,
    // neither gesture starts, yet each press still reaches the plot, giving two presses in all.
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton}) {
        mouse(QEvent::GraphicsSceneMousePress, button, QPointF(50, 50));
        mouse(QEvent::GraphicsSceneMouseMove, button, QPointF(80, 70));
        mouse(QEvent::GraphicsSceneMouseRelease, button, QPointF(80, 70));
    }
    QCOMPARE(plot.presses, 2);
    QCOMPARE(pan.count(), 0);
    QCOMPARE(fit.count(), 0);
}

void tst_GraphicsViewport::rubberBandFitsNormalisedRectangle_data()
{
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<int>("fits");

    QTest::newRow("top left to bottom right") << QPointF(20, 30) << QPointF(80, 70) << 1;
    QTest::newRow("bottom right to top left") << QPointF(80, 70) << QPointF(20, 30) << 1;
    // A band with no width and no height, or with no height, is dropped on release without asking
    // for a fit.
    QTest::newRow("click without movement") << QPointF(50, 50) << QPointF(50, 50) << 0;
    QTest::newRow("drag along a line") << QPointF(20, 50) << QPointF(80, 50) << 0;
}

void tst_GraphicsViewport::rubberBandFitsNormalisedRectangle()
{
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(int, fits);

    QSignalSpy fit(m_viewport, &GraphicsViewport::fitInViewRequested);
    mouse(QEvent::GraphicsSceneMousePress, Qt::MiddleButton, from);
    // The band exists from the press onward, before any movement.
    QVERIFY(m_viewport->rubberBand().has_value());
    mouse(QEvent::GraphicsSceneMouseMove, Qt::MiddleButton, to);
    mouse(QEvent::GraphicsSceneMouseRelease, Qt::MiddleButton, to);

    // The release clears the band whether or not a fit was asked for.
    QVERIFY(!m_viewport->rubberBand().has_value());
    QCOMPARE(fit.count(), fits);
    // Both drag directions must give the same normalised rectangle, with its top-left at (20, 30).
    if (fits)
        QCOMPARE(fit.at(0).at(0).toRectF(), QRectF(QPointF(20, 30), QPointF(80, 70)));
}

void tst_GraphicsViewport::destroyedPlotLeavesTheList()
{
    BandPlot kept(Qt::red, QRectF());
    auto* gone = new BandPlot(Qt::blue, QRectF());
    m_viewport->appendPlot(gone);
    m_viewport->appendPlot(&kept);
    // Deleting the plot must remove it from the viewport's list by itself, without a call to
    // removePlot.
    delete gone;
    QCOMPARE(m_viewport->plots(), QVector<Plot*>{&kept});
    QVERIFY(m_viewport->removePlot(&kept));
    // removePlot reports whether the plot was in the list, so a second removal returns false.
    QVERIFY(!m_viewport->removePlot(&kept));
}

QTEST_MAIN(tst_GraphicsViewport)
#include "tst_GraphicsViewport.moc"

void tst_GraphicsViewport::gesturesAHostSwitchesOn_data()
{
    QTest::addColumn<bool>("switchedOn");
    QTest::addColumn<bool>("doubleClick"); // else a Shift + left drag from (20, 30) to (80, 70)
    QTest::addColumn<int>("pans");
    QTest::addColumn<int>("fits");
    QTest::addColumn<int>("autoscales");

    // By default, Shift + left drag pans like a plain left drag. With shiftDragZooms on, it draws
    // a band and asks to fit that band instead.
    QTest::newRow("Shift + drag by default pans") << false << false << 1 << 0 << 0;
    QTest::newRow("Shift + drag switched on zooms to the rectangle") << true << false << 0 << 1 << 0;
    QTest::newRow("double click by default does nothing of its own") << false << true << 0 << 0 << 0;
    QTest::newRow("double click switched on fits") << true << true << 0 << 0 << 1;
}

void tst_GraphicsViewport::gesturesAHostSwitchesOn()
{
    QFETCH(bool, switchedOn);
    QFETCH(bool, doubleClick);
    QFETCH(int, pans);
    QFETCH(int, fits);
    QFETCH(int, autoscales);

    // Both switches start off.
    QVERIFY(!m_viewport->shiftDragZooms() && !m_viewport->doubleClickFits());
    // As a host that knows the viewport only through its meta-object sets them.
    QVERIFY(m_viewport->setProperty("shiftDragZooms", switchedOn));
    QVERIFY(m_viewport->setProperty("doubleClickFits", switchedOn));
    QSignalSpy pan(m_viewport, &GraphicsViewport::translationRequested);
    QSignalSpy fit(m_viewport, &GraphicsViewport::fitInViewRequested);
    QSignalSpy autoscale(m_viewport, &GraphicsViewport::autoscaleRequested);
    if (doubleClick) {
        mouse(QEvent::GraphicsSceneMouseDoubleClick, Qt::LeftButton, QPointF(50, 50));
        // After the double click, neither the release nor the move with no button may start a pan.
        mouse(QEvent::GraphicsSceneMouseRelease, Qt::LeftButton, QPointF(50, 50));
        mouse(QEvent::GraphicsSceneMouseMove, Qt::NoButton, QPointF(60, 60));
    } else {
        mouse(QEvent::GraphicsSceneMousePress, Qt::LeftButton, QPointF(20, 30), Qt::ShiftModifier);
        mouse(QEvent::GraphicsSceneMouseMove, Qt::LeftButton, QPointF(80, 70), Qt::ShiftModifier);
        mouse(QEvent::GraphicsSceneMouseRelease, Qt::LeftButton, QPointF(80, 70), Qt::ShiftModifier);
    }
    QCOMPARE(pan.count(), pans);
    QCOMPARE(fit.count(), fits);
    QCOMPARE(autoscale.count(), autoscales);
    if (fits)
        QCOMPARE(fit.at(0).at(0).toRectF(), QRectF(QPointF(20, 30), QPointF(80, 70)));
    // Whichever gesture ran, no rubber band is left behind.
    QVERIFY(!m_viewport->rubberBand().has_value());
}
