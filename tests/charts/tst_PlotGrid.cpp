#include "charts/Axis.h"
#include "charts/PlotGrid.h"
#include "tests/support/PlotCanvas.h"

#include <QPainter>
#include <QtTest>

using Charts::Axis;
using Charts::PlotGrid;

namespace {

const QColor Background = PlotCanvas::background();

// A square viewport of `side` pixels between a bottom and a left axis with the range [0, 10],
// whose ticks (0, 1, ..., 10) thus lie side / 10 pixels apart.
struct GridFixture : PlotCanvas
{
    explicit GridFixture(int side)
        : PlotCanvas(side, side)
        , side(side)
    {
        x.setRange(0, 10);
        y.setRange(0, 10);
        attach(grid);
    }

    // The grid draws at the tick values the axes made when they were last painted.
    void paintAxes()
    {
        QImage scratch(side + 100, side + 100, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&scratch);
        x.paint(&painter, nullptr, nullptr);
        y.paint(&painter, nullptr, nullptr);
    }

    QImage render() { return PlotCanvas::render(grid); }

    int side;
    PlotGrid grid;
};

// The columns (or rows) that a dashed line of the colour runs along: more than a third of their
// pixels have it, which the crossing lines of the other direction never reach.
QVector<int> linesOf(const QImage& image, const QColor& colour, Qt::Orientation along)
{
    QVector<int> lines;
    const int count = along == Qt::Vertical ? image.width() : image.height();
    const int length = along == Qt::Vertical ? image.height() : image.width();
    for (int i = 0; i < count; ++i) {
        int hits = 0;
        for (int j = 0; j < length; ++j) {
            const QRgb pixel = along == Qt::Vertical ? image.pixel(i, j) : image.pixel(j, i);
            hits += pixel == colour.rgba();
        }
        if (hits > length / 3)
            lines.append(i);
    }
    return lines;
}

QVector<int> steps(int from, int to, int step)
{
    QVector<int> values;
    for (int v = from; v <= to; v += step)
        values.append(v);
    return values;
}

} // namespace

class tst_PlotGrid : public QObject
{
    Q_OBJECT
private slots:
    void linesAtTicks_data();
    void linesAtTicks();
    void nothingBeforeTheAxesPaint();
    void yRangeIsTheAxisRange();
};

void tst_PlotGrid::linesAtTicks_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QVector<int>>("majorColumns");
    QTest::addColumn<QVector<int>>("minorColumns");
    QTest::addColumn<QVector<int>>("majorRows");
    QTest::addColumn<QVector<int>>("minorRows");

    // The lines at the viewport's edges (ticks 0 and 10) are not drawn.
    QTest::newRow("ticks 40 pixels apart: no minor lines")
        << 400 << steps(40, 360, 40) << QVector<int>() << steps(40, 360, 40) << QVector<int>();
    QTest::newRow("ticks 60 pixels apart: one minor line between each pair")
        << 600 << steps(60, 540, 60) << steps(30, 570, 60) << steps(60, 540, 60) << steps(30, 570, 60);
}

void tst_PlotGrid::linesAtTicks()
{
    QFETCH(int, side);
    QFETCH(QVector<int>, majorColumns);
    QFETCH(QVector<int>, minorColumns);
    QFETCH(QVector<int>, majorRows);
    QFETCH(QVector<int>, minorRows);

    GridFixture fixture(side);
    fixture.paintAxes();
    const QImage image = fixture.render();
    QCOMPARE(linesOf(image, PlotGrid::majorColor(), Qt::Vertical), majorColumns);
    QCOMPARE(linesOf(image, PlotGrid::minorColor(), Qt::Vertical), minorColumns);
    QCOMPARE(linesOf(image, PlotGrid::majorColor(), Qt::Horizontal), majorRows);
    QCOMPARE(linesOf(image, PlotGrid::minorColor(), Qt::Horizontal), minorRows);
}

void tst_PlotGrid::nothingBeforeTheAxesPaint()
{
    GridFixture fixture(400);
    const QImage image = fixture.render();
    QImage blank(image.size(), image.format());
    blank.fill(Background);
    QCOMPARE(image, blank);
}

void tst_PlotGrid::yRangeIsTheAxisRange()
{
    GridFixture fixture(400);
    fixture.y.setRange(-3, 7);
    const Range range = fixture.grid.yRange(Range{0, 1, QString()});
    QCOMPARE(range.minimum, -3.0);
    QCOMPARE(range.maximum, 7.0);
    QCOMPARE(fixture.grid.plotType(), int(Charts::Plot::GRID));
    QVERIFY(!fixture.grid.colorable());
}

QTEST_MAIN(tst_PlotGrid)
#include "tst_PlotGrid.moc"
