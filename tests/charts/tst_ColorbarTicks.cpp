// Nice colour bar ticks: their values and texts for ranges of every size, the common factor,
// and the bar that places them where their colours are, without overlapping, with end arrows.

#include "charts/ColorbarGraphicsWidget.h"
#include "charts/ColorbarTicks.h"
#include "charts/GraphicsTextWidget.h"
#include "charts/QColorDoubleLinearInterpolator.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QtTest>

using Charts::ColorbarGraphicsWidget;
using Charts::ColorbarTicks;

class tst_ColorbarTicks : public QObject
{
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void degenerateRanges();
    void barPlacesNiceLabelsWithoutOverlap();
    void clippedEndsShowArrows();
};

// Rows give a range, the most ticks allowed, the expected texts and the factor text. Ticks are
// multiples of a round step inside the range. For 0.224..108.659 with up to six ticks the step is
// 20, giving 20 to 100, because 0 falls below the minimum.
void tst_ColorbarTicks::texts_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("factor");

    QTest::newRow("0.224 to 108.659") << 0.224 << 108.659 << 6 << QStringList{"20", "40", "60", "80", "100"} << "";
    // Very small or very large ranges share one power of ten. The texts are written in units of
    // it, and factorText of the exponent gives the suffix that names it.
    QTest::newRow("1e-7 to 3e-7") << 1e-7 << 3e-7 << 6 << QStringList{"1.0", "1.5", "2.0", "2.5", "3.0"}
                                  << " (\u00d710\u207b\u2077)";
    QTest::newRow("-5 to 5") << -5.0 << 5.0 << 6 << QStringList{"-4", "-2", "0", "2", "4"} << "";
    // In units of 10^9 the minimum 1e6 is 0.001, so the first tick is 0.2.
    QTest::newRow("1e6 to 1e9") << 1e6 << 1e9 << 6 << QStringList{"0.2", "0.4", "0.6", "0.8", "1.0"}
                                << " (\u00d710\u2079)";
    // A step of 0.25 needs two decimals, and every text gets the same count of them, so 0 shows as
    // 0.00.
    QTest::newRow("steps of 2.5 get two decimals")
        << 0.0 << 1.0 << 5 << QStringList{"0.00", "0.25", "0.50", "0.75", "1.00"} << "";
    // With at most two ticks the step grows to 50.
    QTest::newRow("room for two only") << 0.224 << 108.659 << 2 << QStringList{"50", "100"} << "";
    QTest::newRow("negative small numbers") << -0.003 << -0.001 << 3 << QStringList{"-0.003", "-0.002", "-0.001"} << "";
}

void tst_ColorbarTicks::texts()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(int, maxCount);
    const ColorbarTicks ticks = ColorbarTicks::make(minimum, maximum, maxCount);
    // QTEST compares with the column of that name in the current row.
    QTEST(ticks.texts, "texts");
    QTEST(ColorbarTicks::factorText(ticks.exponent), "factor");
    QCOMPARE(ticks.values.size(), ticks.texts.size());
    // Every tick lies within the range and the ticks ascend, with one text per value.
    for (double value : ticks.values)
        QVERIFY(value >= minimum && value <= maximum);
    QVERIFY(std::is_sorted(ticks.values.begin(), ticks.values.end()));
}

// Equal ends give a single tick at that value. A maximum count of one still yields both ends of
// 0..1. An infinite maximum leaves only 0.
void tst_ColorbarTicks::degenerateRanges()
{
    QCOMPARE(ColorbarTicks::make(4, 4, 5).texts, QStringList{"4"});
    QCOMPARE(ColorbarTicks::make(0, 1, 1).texts, (QStringList{"0", "1"}));
    const double inf = std::numeric_limits<double>::infinity();
    QCOMPARE(ColorbarTicks::make(0, inf, 5).texts, QStringList{"0"});
}

void tst_ColorbarTicks::barPlacesNiceLabelsWithoutOverlap()
{
    // The scene owns the bar and deletes it. With nice ticks on, the bar picks as many as fit: at
    // 400 pixels the step is 10, from 10 at the bottom up to 100 at the top.
    QGraphicsScene scene;
    auto* bar = new ColorbarGraphicsWidget();
    scene.addItem(bar);
    bar->setMinimum(0.224);
    bar->setMaximum(108.659);
    bar->setNiceTicks(true);
    bar->setBarHeight(400);
    QStringList texts;
    for (const auto* label : bar->labels())
        texts << label->text();
    QCOMPARE(texts.first(), QStringLiteral("100")); // the maximum end is at the top
    QCOMPARE(texts.last(), QStringLiteral("10"));
    // Each label's top lies where its value's colour row is; none overlaps the next.
    for (int i = 0; i < bar->labels().size(); ++i) {
        const auto* label = bar->labels().at(i);
        const double value = texts.at(i).toDouble();
        // A label's top is the bar height times the share of the range above its value. For 100
        // that is 400 * 8.659 / 108.435, about 31.9.
        QCOMPARE(label->pos().y(), 400 * (108.659 - value) / (108.659 - 0.224));
        if (i > 0)
            QVERIFY(label->pos().y() >= bar->labels().at(i - 1)->pos().y() + label->preferredHeight());
    }
    // A shorter bar gets fewer labels, never overlapping.
    bar->setBarHeight(60);
    // At 60 pixels at least two labels still remain.
    QVERIFY(bar->labels().size() >= 2);
    for (int i = 1; i < bar->labels().size(); ++i)
        QVERIFY(bar->labels().at(i)->pos().y()
                >= bar->labels().at(i - 1)->pos().y() + bar->labels().at(i)->preferredHeight());
}

void tst_ColorbarTicks::clippedEndsShowArrows()
{
    QGraphicsScene scene;
    auto* bar = new ColorbarGraphicsWidget();
    scene.addItem(bar);
    const QColorDoubleLinearInterpolator gradient(Qt::blue, Qt::green, Qt::red);
    // setInterpolator takes a non-const pointer, hence the cast.
    bar->setInterpolator(const_cast<QColorDoubleLinearInterpolator*>(&gradient));
    bar->setBarHeight(100);
    // Repaints into a fresh white 40 by 130 image on each call, tall enough for an arrow below the
    // bar's last row at 108. paint is given no style option.
    auto paint = [&] {
        QImage image(40, 130, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        bar->paint(&painter, nullptr);
        return image;
    };
    // The bar's own rows: red at its top row (9), nearly blue at its bottom (108).
    QCOMPARE(paint().pixel(7, 9), QColor(Qt::red).rgb());
    QCOMPARE(paint().pixel(7, 108), gradient.interpolate(0.01).rgb());
    // Without clipping, rows 4 and 114, beyond each end of the bar, stay white.
    QCOMPARE(paint().pixel(7, 4), qRgb(255, 255, 255));
    QCOMPARE(paint().pixel(7, 114), qRgb(255, 255, 255));
    // Marking both ends clipped adds arrows filled with the colours of the ends.
    bar->setClipped(true, true);
    const QImage arrows = paint();
    QCOMPARE(arrows.pixel(7, 4), QColor(Qt::red).rgb());    // above the top: the high end's colour
    QCOMPARE(arrows.pixel(7, 114), QColor(Qt::blue).rgb()); // below the bottom: the low end's
    QCOMPARE(arrows.pixel(1, 1), qRgb(255, 255, 255));      // a triangle, not a box
}

// Creates the GUI application that painting and font metrics need.
QTEST_MAIN(tst_ColorbarTicks)
#include "tst_ColorbarTicks.moc"
