/*
 * Tests Charts::Axis and AxisGraphicsWidget with data rows for each axis position. The tick tests
 * paint an axis straight into a white image without a scene, then walk the line of pixels that
 * tickScan gives and let darkRuns report where ticks were drawn, as distances in pixels from p1.
 * The label tests read the texts back as numbers, with the common offset or power of ten from the
 * title. The interaction tests send wheel and mouse events through a QGraphicsScene and read the
 * zoom and translation requests from signal spies.
 */
#include "charts/Axis.h"
#include "charts/AxisGraphicsWidget.h"
#include "charts/GraphicsTextWidget.h"

#include <QGraphicsLinearLayout>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

#include <cmath>

using Charts::Axis;
using Charts::AxisGraphicsWidget;
using Positions = QVector<Charts::Axis::Position>;

// Needed before Axis::Position can be a QTest data column or a QVariant.
Q_DECLARE_METATYPE(Charts::Axis::Position)

namespace {

// Where along the axis the ticks are found: the line of pixels parallel to the axis, half a
// tick length away from it, that crosses every tick but no label.
struct TickScan
{
    // The rectangle passed to setGeometry; render adds a margin to its size to size the image.
    QRectF geometry;
    // The scan's first pixel, on the ticks' side of the axis line: the line lies at x = 60 for
    // LEFT (scan column 57), x = 0 for RIGHT (column 2), y = 0 for BOTTOM (row 2) and y = 30 for
    // TOP (row 27).
    QPoint first;
    // One pixel along the axis per step: down the rows for vertical axes, across the columns for
    // horizontal ones.
    QPoint stepAlong;
};

TickScan tickScan(Axis::Position position, int length)
{
    switch (position) {
    case Axis::LEFT:
        return {QRectF(0, 0, 60, length), QPoint(57, 0), QPoint(0, 1)};
    case Axis::RIGHT:
        return {QRectF(0, 0, 60, length), QPoint(2, 0), QPoint(0, 1)};
    case Axis::BOTTOM:
        return {QRectF(0, 0, length, 30), QPoint(0, 2), QPoint(1, 0)};
    case Axis::TOP:
        return {QRectF(0, 0, length, 30), QPoint(0, 27), QPoint(1, 0)};
    }
    return {};
}

// Paints the item directly with a default style option and no widget, so no scene or view is
// involved; the white fill is the background that drawn pixels are measured against.
QImage render(QGraphicsItem& item, const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    item.paint(&painter, &option, nullptr);
    return image;
}

// The centres of the dark runs met while walking from `first` in steps of `step`, as distances
// from `first`.
QVector<double> darkRuns(const QImage& image, QPoint first, QPoint step)
{
    QVector<double> centres;
    int runStart = -1;
    int i = 0;
    for (QPoint p = first; image.rect().contains(p); p += step, ++i) {
        // A pixel counts as dark below grey level 128, so antialiased edges lighter than mid-grey
        // stay out of a run.
        const bool dark = qGray(image.pixel(p)) < 128;
        if (dark && runStart < 0)
            runStart = i;
        if (!dark && runStart >= 0) {
            // The run covered steps runStart to i - 1: dark pixels at steps 3, 4 and 5 give the
            // centre (3 + 5) / 2 = 4.
            centres.append((runStart + i - 1) / 2.0);
            runStart = -1;
        }
    }
    // A run that reaches the image edge is closed here; i is then one past the last step inside
    // the image.
    if (runStart >= 0)
        centres.append((runStart + i - 1) / 2.0);
    return centres;
}

} // namespace

class tst_Axis : public QObject
{
    Q_OBJECT
private slots:
    void geometrySetsEndPoints_data();
    void geometrySetsEndPoints();
    void sizeHints_data();
    void sizeHints();
    void ticksAtNiceValuesWithinRange_data();
    void ticksAtNiceValuesWithinRange();
    void zeroWidthRangeDrawsLineOnly();
    void labelsAreDistinctAndReadable_data();
    void labelsAreDistinctAndReadable();
    void wheelRequestsZoom_data();
    void wheelRequestsZoom();
    void dragRequestsTranslation();
    void titleOnOuterSide_data();
    void titleOnOuterSide();
};

void tst_Axis::geometrySetsEndPoints_data()
{
    QTest::addColumn<Axis::Position>("position");
    QTest::addColumn<QPointF>("p1");
    QTest::addColumn<QPointF>("p2");

    // Geometry at (10, 20): 60 x 300 for vertical axes, 200 x 30 for horizontal ones.
    QTest::newRow("left: minimum at the bottom, line on the right") << Axis::LEFT << QPointF(60, 300) << QPointF(60, 0);
    QTest::newRow("right: line on the left") << Axis::RIGHT << QPointF(0, 300) << QPointF(0, 0);
    // Horizontal axes run from the minimum on the left, while vertical ones have their minimum at
    // the bottom, the larger y.
    QTest::newRow("bottom: line on top") << Axis::BOTTOM << QPointF(0, 0) << QPointF(200, 0);
    QTest::newRow("top: line at the bottom") << Axis::TOP << QPointF(0, 30) << QPointF(200, 30);
}

void tst_Axis::geometrySetsEndPoints()
{
    QFETCH(Axis::Position, position);
    QFETCH(QPointF, p1);
    QFETCH(QPointF, p2);

    Axis axis(position);
    const bool vertical = position == Axis::LEFT || position == Axis::RIGHT;
    const QSizeF size = vertical ? QSizeF(60, 300) : QSizeF(200, 30);
    // The geometry's top-left becomes the item position, so p1, p2 and the bounding rectangle are
    // compared in local coordinates from (0, 0).
    axis.setGeometry(QRectF(QPointF(10, 20), size));
    QCOMPARE(axis.pos(), QPointF(10, 20));
    QCOMPARE(axis.p1(), p1);
    QCOMPARE(axis.p2(), p2);
    QCOMPARE(axis.boundingRect(), QRectF(QPointF(0, 0), size));

    // A rectangle beyond the size hints is bounded, and the end points stay inside the item.
    axis.setGeometry(QRectF(0, 0, 1000, 1000));
    QVERIFY(axis.boundingRect().contains(axis.p1()));
    QVERIFY(axis.boundingRect().contains(axis.p2()));
}

void tst_Axis::sizeHints_data()
{
    QTest::addColumn<Axis::Position>("position");
    QTest::addColumn<QSizeF>("minimum");
    QTest::addColumn<QSizeF>("maximum");
    QTest::addColumn<QSizeF>("current"); // the preferred size is whatever the layout gave

    // Across the axis the thickness is fixed, 60 for vertical and 30 for horizontal axes, so
    // minimum and maximum agree there; along the axis they are 100 and 100000.
    QTest::newRow("left") << Axis::LEFT << QSizeF(60, 100) << QSizeF(60, 100000) << QSizeF(60, 156);
    QTest::newRow("right") << Axis::RIGHT << QSizeF(60, 100) << QSizeF(60, 100000) << QSizeF(60, 789);
    QTest::newRow("bottom") << Axis::BOTTOM << QSizeF(100, 30) << QSizeF(100000, 30) << QSizeF(123, 30);
    QTest::newRow("top") << Axis::TOP << QSizeF(100, 30) << QSizeF(100000, 30) << QSizeF(4567, 30);
}

void tst_Axis::sizeHints()
{
    QFETCH(Axis::Position, position);
    QFETCH(QSizeF, minimum);
    QFETCH(QSizeF, maximum);
    QFETCH(QSizeF, current);

    Axis axis(position);
    axis.setGeometry(QRectF(QPointF(0, 0), current));
    QCOMPARE(axis.effectiveSizeHint(Qt::MinimumSize), minimum);
    QCOMPARE(axis.effectiveSizeHint(Qt::MaximumSize), maximum);
    QCOMPARE(axis.sizeHint(Qt::PreferredSize), current);
    // Any other hint hands the constraint back unchanged.
    QCOMPARE(axis.sizeHint(Qt::MinimumDescent, QSizeF(7, 8)), QSizeF(7, 8));
}

void tst_Axis::ticksAtNiceValuesWithinRange_data()
{
    QTest::addColumn<Axis::Position>("position");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<int>("length");
    QTest::addColumn<QVector<double>>("ticks"); // expected, in pixels from p1 along the axis

    // Length 388 over 0..97 gives 4 pixels per unit; ticks every 10 fall 40 pixels apart, and 100
    // would land at 400, past the axis's end at 388.
    QTest::newRow("0..97: the 100 tick is skipped")
        << Axis::BOTTOM << 0.0 << 97.0 << 388 << QVector<double>{0, 40, 80, 120, 160, 200, 240, 280, 320, 360};
    // 790 pixels over a width of 7.9 is 100 pixels per unit; -3, the first whole value inside,
    // lies 0.2 units above the minimum, at 20 pixels.
    QTest::newRow("-3.2..4.7: only -3..4 drawn")
        << Axis::TOP << -3.2 << 4.7 << 790 << QVector<double>{20, 120, 220, 320, 420, 520, 620, 720};
    QTest::newRow("left axis, unit range")
        << Axis::LEFT << 0.0 << 1.0 << 400 << QVector<double>{0, 40, 80, 120, 160, 200, 240, 280, 320, 360, 400};
    // 500 pixels over 5e-7 is 1e9 pixels per unit, so ticks every 5e-8 fall 50 pixels apart.
    QTest::newRow("right axis, 1e-7 scale")
        << Axis::RIGHT << 0.0 << 5e-7 << 500 << QVector<double>{0, 50, 100, 150, 200, 250, 300, 350, 400, 450, 500};
    // With the minimum 4.7 at p1, the tick at 4 lies 0.7 units, 70 pixels, from it, and the tick
    // at -3 lies at 770.
    QTest::newRow("reversed range still has ticks")
        << Axis::BOTTOM << 4.7 << -3.2 << 790 << QVector<double>{70, 170, 270, 370, 470, 570, 670, 770};
    // Eleven labels such as -1.5e+09 would overlap at 50 pixels apart: every 1e9 instead.
    QTest::newRow("billions, crossing zero")
        << Axis::BOTTOM << -2e9 << 3e9 << 500 << QVector<double>{0, 100, 200, 300, 400, 500};
}

void tst_Axis::ticksAtNiceValuesWithinRange()
{
    QFETCH(Axis::Position, position);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(int, length);
    QFETCH(QVector<double>, ticks);

    Axis axis(position);
    // Each position gets its own geometry and scan line, so one test body serves all four sides.
    const TickScan scan = tickScan(position, length);
    axis.setGeometry(scan.geometry);
    axis.setRange(minimum, maximum);
    // Room beyond the axis's far end, where a tick outside the range would land.
    const QImage image = render(axis, scan.geometry.size().toSize() + QSize(60, 1));

    // Along a vertical axis the minimum is at the bottom: measure from p1, not from row 0.
    QVector<double> found = darkRuns(image, scan.first, scan.stepAlong);
    // A vertical scan counts rows from the top: a tick found 360 rows down a 400-long axis lies 40
    // pixels above p1. Reversing the distances turns them into descending order, so they are
    // sorted to match the ascending list expected.
    if (scan.stepAlong.y() != 0) {
        for (double& v : found)
            v = length - v;
        std::sort(found.begin(), found.end());
    }
    // Counts are compared first, so a missing or extra tick fails here instead of shifting every
    // later comparison.
    QCOMPARE(found.size(), ticks.size());
    // One pixel of slack covers the rounding of a tick's position to a pixel.
    for (int i = 0; i < ticks.size(); ++i)
        QVERIFY2(std::abs(found.at(i) - ticks.at(i)) <= 1.0,
                 qPrintable(QString("tick %1 at %2, expected %3").arg(i).arg(found.at(i)).arg(ticks.at(i))));
}

void tst_Axis::zeroWidthRangeDrawsLineOnly()
{
    Axis axis(Axis::BOTTOM);
    axis.setGeometry(QRectF(0, 0, 300, 30));
    // Minimum and maximum are equal, so the range has no width to space ticks over.
    axis.setRange(5.0, 5.0);
    const QImage image = render(axis, QSize(300, 31));

    // No tick is generated, and the scan row two pixels below the line finds nothing drawn.
    QCOMPARE(axis.tickGenerator().count(), qint64(0));
    QCOMPARE(darkRuns(image, QPoint(0, 2), QPoint(1, 0)).size(), 0);
    // The line itself is there.
    QCOMPARE(darkRuns(image, QPoint(150, 0), QPoint(0, 1)).value(0, -1), 0.0);
}

void tst_Axis::labelsAreDistinctAndReadable_data()
{
    QTest::addColumn<Axis::Position>("position");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("common"); // what the axis title gets

    // 2^53 is where doubles stop holding every integer, so neighbouring ticks there differ only in
    // the last digits.
    const double p53 = 9007199254740992.0; // 2^53
    QTest::newRow("unit range: plain labels") << Axis::BOTTOM << 0.0 << 1.0 << 600 << QString();
    // The expected offset in the title is the range's minimum, p53 - 6.
    QTest::newRow("near 2^53, x: offset") << Axis::BOTTOM << p53 - 6 << p53 + 4 << 600 << " (+9007199254740986)";
    QTest::newRow("near 2^53, y: offset") << Axis::LEFT << p53 - 6 << p53 + 4 << 400 << " (+9007199254740986)";
    QTest::newRow("one point at 9e15") << Axis::BOTTOM << 8.1e15 << 9.9e15 << 600 << QString();
    QTest::newRow("two points at -9.3e18, x") << Axis::BOTTOM << -1.023e19 << -8.37e18 << 600 << QString();
    // The same range gets full labels on a horizontal axis 600 long and a common power of ten only
    // on the vertical axis, whose labels must fit in 50 pixels.
    QTest::newRow("two points at -9.3e18, y: a power of ten")
        << Axis::LEFT << -1.023e19 << -8.37e18 << 400 << QString::fromUtf8(" (\u00d71e19)");
    QTest::newRow("millions at a narrow width") << Axis::BOTTOM << 0.0 << 1.23456e6 << 300 << QString();
    // The expected offset is again the range's minimum, 1e12 - 0.5.
    QTest::newRow("a few cells near 1e12") << Axis::TOP << 1e12 - 0.5 << 1e12 + 3.5 << 600 << " (+999999999999.5)";
}

// Ticks at any magnitude: every label differs from its neighbours, reads back as its value
// (with the common offset or factor), fits the box of a vertical axis and stays clear of its
// neighbours along a horizontal one.
void tst_Axis::labelsAreDistinctAndReadable()
{
    QFETCH(Axis::Position, position);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(int, length);
    QFETCH(QString, common);

    // The widget owns the axis and the title widget whose suffix receives the labels' common part.
    AxisGraphicsWidget widget(position);
    Axis& axis = *widget.axis();
    axis.setGeometry(Axis::isVertical(position) ? QRectF(0, 0, 60, length) : QRectF(0, 0, length, 30));
    axis.setRange(minimum, maximum);
    const Charts::TickLabels& labels = axis.tickLabels();

    // Two ticks at least are needed to measure the step; on failure the message lists the labels
    // made.
    QVERIFY2(labels.values.size() >= 2, qPrintable(labels.texts.join(' ')));
    QCOMPARE(labels.common, common);
    QCOMPARE(widget.titleWidget()->suffix(), common);
    const QFontMetricsF metrics(axis.labelFont());
    // The first two ticks give the step, and pixelsPerStep its length on screen: a step of 0.1
    // over 0..1 at 600 pixels would give 60 pixels, the width each horizontal label must stay
    // under.
    const double step = labels.values.at(1) - labels.values.at(0);
    const double pixelsPerStep = std::abs(step / (maximum - minimum) * length);
    for (int i = 0; i < labels.values.size(); ++i) {
        const QString& text = labels.texts.at(i);
        if (i > 0)
            QVERIFY2(text != labels.texts.at(i - 1), qPrintable(text));
        // Read back: plain, offset from the first tick, or times the power of ten.
        double read = text.toDouble();
        // An offset title starts with " (+", and the first tick is added back to the label;
        // otherwise the exponent is cut from the title: " (×1e19)" leaves "19)", chopped to 19, a
        // factor of 10^19.
        if (common.startsWith(" (+"))
            read += labels.values.first();
        else if (!common.isEmpty())
            read *= std::pow(10.0, common.mid(common.indexOf("1e") + 2).chopped(1).toDouble());
        // Labels may round their values: an error up to a thousandth of the step still reads as
        // this tick.
        QVERIFY2(
            std::abs(read - labels.values.at(i)) <= std::abs(step) * 1e-3,
            qPrintable(
                QString("%1 reads %2, tick %3").arg(text).arg(read, 0, 'g', 17).arg(labels.values.at(i), 0, 'g', 17)));
        // A vertical axis's labels must fit within 50 of its 60 pixels; horizontal ones must be
        // narrower than the spacing between ticks.
        if (Axis::isVertical(position))
            QVERIFY2(metrics.horizontalAdvance(text) <= 50, qPrintable(text));
        else
            QVERIFY2(metrics.horizontalAdvance(text) < pixelsPerStep, qPrintable(text));
    }
}

void tst_Axis::wheelRequestsZoom_data()
{
    QTest::addColumn<Axis::Position>("position");
    QTest::addColumn<int>("delta");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QPointF>("point");

    // The wheel event arrives at (33.7, 12.9).
    QTest::newRow("towards the user zooms out") << Axis::BOTTOM << -120 << 1.1 << QPointF(33, 0);
    // Every non-negative delta, zero included, gives 0.9; only a negative one gives 1.1.
    QTest::newRow("away from the user zooms in") << Axis::TOP << 120 << 0.9 << QPointF(33, 0);
    QTest::newRow("zero delta zooms in") << Axis::BOTTOM << 0 << 0.9 << QPointF(33, 0);
    // The point keeps only the coordinate along the axis, cut to a whole number (33.7 to 33, 12.9
    // to 12), with the other coordinate 0.
    QTest::newRow("vertical axis keeps y") << Axis::LEFT << -1 << 1.1 << QPointF(0, 12);
    QTest::newRow("right axis keeps y") << Axis::RIGHT << 15 << 0.9 << QPointF(0, 12);
}

void tst_Axis::wheelRequestsZoom()
{
    QFETCH(Axis::Position, position);
    QFETCH(int, delta);
    QFETCH(double, factor);
    QFETCH(QPointF, point);

    QGraphicsScene scene;
    // Owned by the scene once added, and deleted with it at the end of the test.
    auto* axis = new Axis(position);
    scene.addItem(axis);
    QSignalSpy spy(axis, &Axis::zoomRequested);
    QVERIFY(spy.isValid());

    QGraphicsSceneWheelEvent event(QEvent::GraphicsSceneWheel);
    event.setPos(QPointF(33.7, 12.9));
    event.setDelta(delta);
    // sendEvent hands the event straight to the axis, without a view or any hit test.
    scene.sendEvent(axis, &event);

    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toDouble(), factor);
    QCOMPARE(spy.at(0).at(1).toPointF(), point);
    // The third argument lists the axes to zoom: here only the one that took the wheel.
    QCOMPARE(spy.at(0).at(2).value<Positions>(), Positions{position});
}

void tst_Axis::dragRequestsTranslation()
{
    QGraphicsScene scene;
    auto* axis = new Axis(Axis::RIGHT);
    scene.addItem(axis);
    QSignalSpy spy(axis, &Axis::translationRequested);
    QVERIFY(spy.isValid());

    // Each call builds a fresh event at a position in the axis's own coordinates and delivers it
    // directly.
    auto send = [&](QEvent::Type type, QPointF pos) {
        QGraphicsSceneMouseEvent event(type);
        event.setPos(pos);
        event.setButton(Qt::LeftButton);
        scene.sendEvent(axis, &event);
    };
    send(QEvent::GraphicsSceneMouseMove, QPointF(1, 1)); // not dragging yet
    send(QEvent::GraphicsSceneMousePress, QPointF(10, 10));
    // Each move reports its distance from the previous position: (15, 7) - (10, 10) = (5, -3),
    // then (14, 20) - (15, 7) = (-1, 13).
    send(QEvent::GraphicsSceneMouseMove, QPointF(15, 7));
    send(QEvent::GraphicsSceneMouseMove, QPointF(14, 20));
    send(QEvent::GraphicsSceneMouseRelease, QPointF(14, 20));
    send(QEvent::GraphicsSceneMouseMove, QPointF(30, 30)); // released

    // Only the two moves made while the button was held emit; the ones before the press and after
    // the release emit nothing.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toPointF(), QPointF(5, -3));
    QCOMPARE(spy.at(1).at(0).toPointF(), QPointF(-1, 13));
    QCOMPARE(spy.at(1).at(1).value<Positions>(), Positions{Axis::RIGHT});
}

void tst_Axis::titleOnOuterSide_data()
{
    QTest::addColumn<Axis::Position>("position");
    QTest::newRow("left") << Axis::LEFT;
    QTest::newRow("right") << Axis::RIGHT;
    QTest::newRow("bottom") << Axis::BOTTOM;
    QTest::newRow("top") << Axis::TOP;
}

void tst_Axis::titleOnOuterSide()
{
    QFETCH(Axis::Position, position);

    AxisGraphicsWidget widget(position);
    widget.setTitle("Wavenumber");
    QCOMPARE(widget.title(), QStringLiteral("Wavenumber"));
    QCOMPARE(widget.titleWidget()->text(), QStringLiteral("Wavenumber"));
    widget.setGeometry(QRectF(0, 0, 400, 400));
    // setGeometry alone leaves the children where they were; activating the layout places the axis
    // and title at once, so the geometries read below are final.
    widget.layout()->activate();

    const QRectF axis = widget.axis()->geometry();
    const QRectF title = widget.titleWidget()->geometry();
    // For LEFT the title's right edge must not pass the axis's left edge, and so on outward for
    // the other three sides.
    switch (position) {
    case Axis::LEFT:
        QVERIFY(title.right() <= axis.left());
        break;
    case Axis::RIGHT:
        QVERIFY(title.left() >= axis.right());
        break;
    case Axis::BOTTOM:
        QVERIFY(title.top() >= axis.bottom());
        break;
    case Axis::TOP:
        QVERIFY(title.bottom() <= axis.top());
        break;
    }
    // The axis spans the whole widget along its own direction, so its end points line up with
    // the viewport beside it.
    const bool vertical = position == Axis::LEFT || position == Axis::RIGHT;
    const QPointF span = widget.axis()->p2() - widget.axis()->p1();
    QCOMPARE(std::abs(vertical ? span.y() : span.x()), 400.0);
    // The title is centred across the axis's direction.
    const QPointF centre = title.center();
    // 200 is half the widget's 400; half a pixel of slack covers rounding.
    QVERIFY(std::abs((vertical ? centre.y() : centre.x()) - 200.0) <= 0.5);
}

QTEST_MAIN(tst_Axis)
#include "tst_Axis.moc"
