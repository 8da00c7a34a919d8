// The scale bar: its round lengths, and a rendered chart in which the bar's length in pixels is
// the length its label gives, measured against the bottom axis's ticks, through zoom, pan and
// resize.

#include "charts/AxisGraphicsWidget.h"
#include "charts/AxisMapping.h"
#include "charts/ChartXY.h"
#include "charts/GraphicsViewport.h"
#include "charts/PlotMap.h"
#include "charts/ScaleBar.h"
#include "tests/support/SceneImage.h"

#include <QGraphicsGridLayout>
#include <QGraphicsScene>
#include <QtTest>

#include <cmath>
#include <functional>

using Charts::Axis;
using Charts::AxisMapping;
using Charts::ChartXY;
using Charts::ScaleBar;

namespace {

const QString micro = QStringLiteral("\u00b5m");

bool isDark(QRgb p)
{
    return qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60;
}

// What a picture of the chart shows: the bar (the longest dark run of a row in the plotting
// area's lower right quarter) and the bottom axis's ticks.
struct Reading
{
    int barLength = 0;
    QPoint barStart;
    QVector<double> ticks; // centres of the tick marks, picture x
};

// A change of the chart's view before it is rendered.
using Change = std::function<void(ChartXY*, QGraphicsScene*)>;

} // namespace

Q_DECLARE_METATYPE(Change)

class tst_ScaleBar : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void niceLength_data();
    void niceLength();
    void labelTexts_data();
    void labelTexts();
    void barIsAsLongAsItsLabelSays_data();
    void barIsAsLongAsItsLabelSays();
    void zoomChangesTheLabel();
    void noBarWithoutAUnit();

private:
    void layOut();
    QRectF plotInPicture() const;
    Reading read(const QImage& image) const;
    // The bar's units as the chart lays it out now.
    double labelUnits() const;

    QGraphicsScene* m_scene = nullptr;
    ChartXY* m_chart = nullptr;
};

void tst_ScaleBar::init()
{
    m_scene = new QGraphicsScene;
    m_scene->setSceneRect(0, 0, 800, 600);
    m_chart = new ChartXY(m_scene);
    // A raster of one dark blue over the whole plotting area: the bar must read over it.
    Charts::PlotMap* map = m_chart->addPlotMap(Axis::LEFT, Axis::BOTTOM);
    map->setRange(0, 1, 0, 1);
    map->setGridSize(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            map->setCell(x, y, MapPoint{double(x), double(y), 1.0, QColor(20, 40, 160)});
    m_chart->setGridBeneath(true);
    // Ticks at 0, 10 ... 100 fall inside the range.
    m_chart->axis(Axis::BOTTOM)->axis()->setRange(-50, 150);
    m_chart->axis(Axis::LEFT)->axis()->setRange(-5, 105);
    map->setScale(200, 110);
    map->setRange(-0.25, 0.75, -0.045, 0.955);
    m_chart->setScaleBarUnit(micro);
    layOut();
}

void tst_ScaleBar::cleanup()
{
    delete m_scene; // the scene owns the chart
    m_scene = nullptr;
    m_chart = nullptr;
}

void tst_ScaleBar::layOut()
{
    m_chart->onResized();
    m_chart->layout()->activate();
}

QRectF tst_ScaleBar::plotInPicture() const
{
    return m_chart->viewport()->mapRectToScene(m_chart->viewport()->boundingRect());
}

double tst_ScaleBar::labelUnits() const
{
    const ScaleBar::Layout layout = m_chart->scaleBar().layout(
        m_chart->viewport()->boundingRect(), AxisMapping(*m_chart->existingAxis(Axis::BOTTOM)->axis()),
        QFontMetricsF(QFont()));
    return layout.units;
}

Reading tst_ScaleBar::read(const QImage& image) const
{
    Reading reading;
    const QRect plot = plotInPicture().toAlignedRect();
    // Clear of the black outline around the plotting area.
    for (int y = plot.center().y(); y < plot.bottom() - 2; ++y) {
        int run = 0;
        for (int x = plot.center().x(); x < plot.right() - 2; ++x) {
            run = isDark(image.pixel(x, y)) ? run + 1 : 0;
            if (run > reading.barLength) {
                reading.barLength = run;
                reading.barStart = QPoint(x - run + 1, y);
            }
        }
    }
    // The ticks hang below the axis line, which runs along the plotting area's bottom edge.
    const int row = plot.bottom() + 3;
    int start = -1;
    for (int x = plot.left() - 2; x <= plot.right() + 2; ++x) {
        const bool dark = qGray(image.pixel(x, row)) < 128;
        if (dark && start < 0)
            start = x;
        if (!dark && start >= 0) {
            reading.ticks.append((start + x - 1) / 2.0);
            start = -1;
        }
    }
    return reading;
}

void tst_ScaleBar::niceLength_data()
{
    QTest::addColumn<double>("limit");
    QTest::addColumn<double>("length");
    QTest::newRow("one") << 1.0 << 1.0;
    QTest::newRow("just below one") << 0.99 << 0.5;
    QTest::newRow("just below two") << 1.99 << 1.0;
    QTest::newRow("two") << 2.0 << 2.0;
    QTest::newRow("just below five") << 4.99 << 2.0;
    QTest::newRow("five") << 5.0 << 5.0;
    QTest::newRow("just below ten") << 9.99 << 5.0;
    QTest::newRow("a thousand") << 1000.0 << 1000.0;
    QTest::newRow("hundreds") << 250.0 << 200.0;
    QTest::newRow("thousandths") << 0.003 << 0.002;
    QTest::newRow("half, by a division") << 0.5 << 0.5;
    QTest::newRow("nanometres in metres") << 7e-9 << 5e-9;
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("negative") << -3.0 << 0.0;
    QTest::newRow("infinite") << qInf() << 0.0;
    QTest::newRow("NaN") << qQNaN() << 0.0;
}

void tst_ScaleBar::niceLength()
{
    QFETCH(double, limit);
    QFETCH(double, length);
    const double nice = ScaleBar::niceLength(limit);
    QVERIFY2(length == 0.0 ? nice == 0.0 : std::abs(nice - length) <= length * 1e-12,
             qPrintable(QString::number(nice, 'g', 17)));
}

void tst_ScaleBar::labelTexts_data()
{
    QTest::addColumn<double>("units");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("label");
    QTest::newRow("micrometres") << 50.0 << micro << "50 " + micro;
    QTest::newRow("fraction") << 0.2 << "mm"
                              << "0.2 mm";
    QTest::newRow("a product's rounding") << 3 * 0.1 / 3 * 2 << "mm"
                                          << "0.2 mm";
    QTest::newRow("large") << 2e6 << "m"
                           << "2e+06 m";
}

void tst_ScaleBar::labelTexts()
{
    QFETCH(double, units);
    QFETCH(QString, unit);
    QTEST(ScaleBar::label(units, unit), "label");
}

void tst_ScaleBar::barIsAsLongAsItsLabelSays_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("as laid out") << Change([](ChartXY*, QGraphicsScene*) {});
    QTest::newRow("zoomed in twice") << Change([](ChartXY* chart, QGraphicsScene*) {
        chart->zoom(0.5, QPointF(200, 200));
        chart->zoom(0.5, QPointF(200, 200));
    });
    QTest::newRow("zoomed out") << Change([](ChartXY* chart, QGraphicsScene*) { chart->zoom(3, QPointF(10, 10)); });
    QTest::newRow("panned") << Change([](ChartXY* chart, QGraphicsScene*) { chart->translate(QPointF(137, -20)); });
    QTest::newRow("narrow chart") << Change(
        [](ChartXY*, QGraphicsScene* scene) { scene->setSceneRect(0, 0, 420, 600); });
}

void tst_ScaleBar::barIsAsLongAsItsLabelSays()
{
    QFETCH(Change, change);
    change(m_chart, m_scene);
    layOut();
    const QImage image = renderScene(*m_scene, int(m_scene->width()), int(m_scene->height()));
    const Reading seen = read(image);

    // Pixels per unit from the ticks: the distance between the first and the last tick drawn,
    // in pixels and in the values they label.
    const Axis* x = m_chart->existingAxis(Axis::BOTTOM)->axis();
    QVERIFY2(seen.ticks.size() >= 3, qPrintable(QString::number(seen.ticks.size())));
    const QVector<double> inRange = x->tickLabels().values;
    QCOMPARE(seen.ticks.size(), inRange.size());
    const double pixelsPerUnit = (seen.ticks.last() - seen.ticks.first()) / (inRange.last() - inRange.first());

    const double units = labelUnits();
    QVERIFY(units > 0);
    QVERIFY2(
        std::abs(seen.barLength - units * pixelsPerUnit) <= 1.5,
        qPrintable(
            QStringLiteral("bar %1 px, label %2 units of %3 px").arg(seen.barLength).arg(units).arg(pixelsPerUnit)));
    // The longest round length that takes at most a quarter of the plotting area's width.
    const double quarter = plotInPicture().width() / 4;
    QVERIFY2(seen.barLength <= quarter + 1, qPrintable(QString::number(seen.barLength)));
    QCOMPARE(units, ScaleBar::niceLength(quarter / std::abs(AxisMapping(*x).scale())));
    // In the lower right corner, on a light backing over the dark cells.
    const QRectF plot = plotInPicture();
    QVERIFY(seen.barStart.x() + seen.barLength > plot.right() - 30);
    QVERIFY(seen.barStart.y() > plot.bottom() - 30);
    const QRgb beside = image.pixel(seen.barStart + QPoint(-2, 0));
    QVERIFY2(qGray(beside) > 180, qPrintable(QColor(beside).name()));
}

void tst_ScaleBar::zoomChangesTheLabel()
{
    renderScene(*m_scene, 800, 600);
    const double before = labelUnits();
    const int lengthBefore = read(renderScene(*m_scene, 800, 600)).barLength;
    m_chart->zoom(0.5, QPointF(300, 200));
    const QImage image = renderScene(*m_scene, 800, 600);
    const double after = labelUnits();
    const int lengthAfter = read(image).barLength;
    // Twice the pixels per unit: half the units or fewer (a bar of 5 becomes one of 2), drawn
    // at twice its length in the old pixels per unit.
    QVERIFY2(after <= before / 2, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    QVERIFY2(std::abs(lengthAfter - lengthBefore * (after / before) * 2) <= 2,
             qPrintable(QStringLiteral("%1 px -> %2 px").arg(lengthBefore).arg(lengthAfter)));
}

void tst_ScaleBar::noBarWithoutAUnit()
{
    m_chart->setScaleBarUnit(QString());
    const Reading seen = read(renderScene(*m_scene, 800, 600));
    QVERIFY2(seen.barLength < 5, qPrintable(QString::number(seen.barLength)));
    QVERIFY(labelUnits() == 0.0);
}

QTEST_MAIN(tst_ScaleBar)
#include "tst_ScaleBar.moc"
