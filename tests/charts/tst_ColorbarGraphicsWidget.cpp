/*
 * Checks the colour bar widget in several ways: the labels it builds from its minimum, maximum,
 * label count and bar height; how replaced labels go away; the gradient it paints with the maximum
 * at the top; what it paints with no interpolator or no height; and its size hints. The helper
 * texts reads the labels from top to bottom. The helper render paints the bar alone into a 40 by
 * 200 white image, so untouched pixels stay white. Setting the minimum or maximum alone does not
 * retext the labels, so the tests set the range before the label count.
 */
#include "charts/ColorbarGraphicsWidget.h"
#include "charts/GraphicsTextWidget.h"
#include "charts/QColorDoubleLinearInterpolator.h"

#include <QPainter>
#include <QPointer>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

using Charts::ColorbarGraphicsWidget;
using Charts::GraphicsTextWidget;

namespace {

QStringList texts(const ColorbarGraphicsWidget& bar)
{
    QStringList list;
    for (const GraphicsTextWidget* label : bar.labels())
        list.append(label->text());
    return list;
}

// Calls paint directly, so child label items are not drawn and only the bar itself appears.
QImage render(ColorbarGraphicsWidget& bar)
{
    QImage image(40, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    bar.paint(&painter, &option);
    return image;
}

} // namespace

class tst_ColorbarGraphicsWidget : public QObject
{
    Q_OBJECT
private slots:
    void labelsReadFromMaximumDown_data();
    void labelsReadFromMaximumDown();
    void labelsKeepTheRangeOfTheirMaking();
    void oldLabelsVanish();
    void barShowsMaximumColourOnTop();
    void noInterpolatorPaintsNothing();
    void sizeFollowsLabelsAndHeight();
};

void tst_ColorbarGraphicsWidget::labelsReadFromMaximumDown_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QVector<double>>("tops"); // label y positions for a 150-pixel bar

    // Labels are spread evenly from the top at 0 to the bottom at the bar height, so five labels
    // over 150 pixels are 150 / 4 = 37.5 apart.
    QTest::newRow("unit range, three labels")
        << 0.0 << 1.0 << 3 << QStringList{"1", "0.5", "0"} << QVector<double>{0, 75, 150};
    QTest::newRow("negative range, five labels")
        << -200.0 << -100.0 << 5 << QStringList{"-100", "-125", "-150", "-175", "-200"}
        << QVector<double>{0, 37.5, 75, 112.5, 150};
    // Texts use six significant digits in the style of printf %g, so 1234567 shows as 1.23457e+06.
    QTest::newRow("six significant digits")
        << 0.0 << 1234567.0 << 2 << QStringList{"1.23457e+06", "0"} << QVector<double>{0, 150};
    QTest::newRow("one label shows the minimum at the bottom")
        << 3.0 << 9.0 << 1 << QStringList{"3"} << QVector<double>{150};
    QTest::newRow("no labels") << 0.0 << 1.0 << 0 << QStringList{} << QVector<double>{};
    // The difference of the ends, 2e308, exceeds the largest double, yet the labels still come out
    // evenly spaced with 0 in the middle.
    QTest::newRow("range wider than the largest double")
        << -1e308 << 1e308 << 3 << QStringList{"1e+308", "0", "-1e+308"} << QVector<double>{0, 75, 150};
}

void tst_ColorbarGraphicsWidget::labelsReadFromMaximumDown()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(int, count);
    QFETCH(QStringList, labels);
    QFETCH(QVector<double>, tops);

    // In the order the legend's colour model uses.
    ColorbarGraphicsWidget bar;
    bar.setMinimum(minimum);
    bar.setMaximum(maximum);
    bar.setLabelCount(count);
    bar.setBarHeight(150);

    QCOMPARE(texts(bar), labels);
    for (int j = 0; j < tops.size(); ++j) {
        // Labels sit at x = 20, which is the 15-pixel bar plus a 5-pixel gap, the same sum the
        // size hint test uses.
        QCOMPARE(bar.labels().at(j)->pos(), QPointF(20, tops.at(j)));
        QVERIFY(bar.labels().at(j)->isVisible());
    }
}

void tst_ColorbarGraphicsWidget::labelsKeepTheRangeOfTheirMaking()
{
    ColorbarGraphicsWidget bar; // three labels of the empty range already
    QCOMPARE(texts(bar), (QStringList{"0", "0", "0"}));
    // Changing the range alone leaves the existing texts as they were; setLabelCount then rebuilds
    // them from the range now set.
    bar.setMinimum(0);
    bar.setMaximum(1);
    QCOMPARE(texts(bar), (QStringList{"0", "0", "0"}));
    bar.setLabelCount(3);
    QCOMPARE(texts(bar), (QStringList{"1", "0.5", "0"}));
}

void tst_ColorbarGraphicsWidget::oldLabelsVanish()
{
    ColorbarGraphicsWidget bar;
    // A QPointer becomes null when its label is deleted, which lets the test see when the deferred
    // deletion has happened.
    const QPointer<GraphicsTextWidget> old = bar.labels().first();
    bar.setLabelCount(2);
    // Hidden at once, deleted once the event loop runs.
    QVERIFY(old);
    QVERIFY(!old->isVisible());
    // Runs the pending deleteLater calls without an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!old);
    QCOMPARE(bar.labels().size(), 2);
    // The old labels are no longer child items, leaving exactly the two new ones.
    QCOMPARE(bar.childItems().size(), 2);
}

// The top row shows the maximum. The rows tested fit t = (100 - r) / 100 for row r of a 100-row
// bar: row 0 gives 1.0 (red), row 50 gives 0.5 (green) and row 99 gives 0.01.
void tst_ColorbarGraphicsWidget::barShowsMaximumColourOnTop()
{
    QColorDoubleLinearInterpolator interpolator(Qt::blue, Qt::green, Qt::red);
    ColorbarGraphicsWidget bar;
    bar.setInterpolator(&interpolator);
    bar.setBarHeight(100);
    const QImage image = render(bar);

    // The bar's rows start 9 pixels down and span the bar width of 15.
    QCOMPARE(image.pixel(7, 9), QColor(Qt::red).rgba());
    QCOMPARE(image.pixel(0, 9), QColor(Qt::red).rgba());
    QCOMPARE(image.pixel(14, 9), QColor(Qt::red).rgba());
    QCOMPARE(image.pixel(7, 59), QColor(Qt::green).rgba()); // row 50: the middle colour
    QCOMPARE(image.pixel(7, 108), interpolator.interpolate(0.01).rgba());
    // Rows 8 and 109 lie just outside the bar, and x = 20 lies past its width.
    QCOMPARE(image.pixel(7, 8), QColor(Qt::white).rgba());
    QCOMPARE(image.pixel(7, 109), QColor(Qt::white).rgba());
    QCOMPARE(image.pixel(20, 50), QColor(Qt::white).rgba());
}

void tst_ColorbarGraphicsWidget::noInterpolatorPaintsNothing()
{
    ColorbarGraphicsWidget bar;
    bar.setBarHeight(100);
    QImage blank(40, 200, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::white);
    QCOMPARE(render(bar), blank);

    // A negative height is no height, not a wrapped one.
    QColorDoubleLinearInterpolator interpolator(Qt::blue, Qt::green, Qt::red);
    // Even with an interpolator set, a zero height alone must keep the image blank.
    bar.setInterpolator(&interpolator);
    bar.setBarHeight(-20);
    QCOMPARE(bar.barHeight(), quint64(0));
    QCOMPARE(render(bar), blank);
}

void tst_ColorbarGraphicsWidget::sizeFollowsLabelsAndHeight()
{
    ColorbarGraphicsWidget bar;
    bar.setMinimum(0);
    bar.setMaximum(100000);
    bar.setLabelCount(3);
    // A fractional height is truncated to whole pixels, so 150.9 becomes 150.
    bar.setBarHeight(150.9);
    QCOMPARE(bar.barHeight(), quint64(150));
    // The preferred height is the bar plus 18 pixels, which include the 9 above the first row that
    // painting shows.
    QCOMPARE(bar.effectiveSizeHint(Qt::PreferredSize).height(), 150.0 + 18);
    // The minimum size is a fixed 100 by 100, whatever the labels are.
    QCOMPARE(bar.effectiveSizeHint(Qt::MinimumSize), QSizeF(100, 100));

    // Labels wider than the minimum widen the bar: bar, gap, then the widest label.
    QFont large = bar.font();
    large.setPointSizeF(large.pointSizeF() * 3);
    // The widget passes its font on to every label, as the loop checks.
    bar.setFont(large);
    double widest = 0;
    for (const GraphicsTextWidget* label : bar.labels()) {
        QCOMPARE(label->font(), large);
        widest = qMax(widest, label->preferredWidth());
    }
    // Tripling the font pushes the sum past 100, so the widened case below really is exercised.
    QVERIFY(15 + 5 + widest > 100);
    QCOMPARE(bar.effectiveSizeHint(Qt::PreferredSize), QSizeF(15 + 5 + widest, 150 + 18));
}

// Painting and font metrics need a GUI application, which QTEST_MAIN creates.
QTEST_MAIN(tst_ColorbarGraphicsWidget)
#include "tst_ColorbarGraphicsWidget.moc"
