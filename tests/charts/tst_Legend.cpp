/*
 * Checks that entries and colour bars added to a Legend stack below its title in the order they
 * were added, with the items aligned left and the title centred. It also checks that a font set on
 * the legend reaches the title, the entry labels and the colour bar labels, including an entry
 * added afterwards, and that the legend's children are deleted along with it. entryPoint builds
 * the ScatterPoint that each entry is made from.
 */
#include "charts/ColorbarGraphicsWidget.h"
#include "charts/GraphicsTextWidget.h"
#include "charts/Legend.h"
#include "charts/ScatterPointGraphicsWidget.h"

#include <QGraphicsLayout>
#include <QPointer>
#include <QtTest>

using Charts::ColorbarGraphicsWidget;
using Charts::Legend;
using Charts::ScatterPointGraphicsWidget;

class tst_Legend : public QObject
{
    Q_OBJECT
private slots:
    void itemsStackBelowTitleInOrder();
    void fontReachesEveryText();
    void childrenGoWithTheLegend();
};

namespace {

// Sets only the shape, colour and label; everything else keeps ScatterPoint's defaults.
ScatterPoint entryPoint(const QString& label, const QColor& colour)
{
    ScatterPoint point;
    point.shape = ScatterPoint::FILLED_SQUARE;
    point.colour = colour;
    point.label = label;
    return point;
}

} // namespace

void tst_Legend::itemsStackBelowTitleInOrder()
{
    Legend legend;
    legend.setTitle("Sample type");
    QCOMPARE(legend.title(), QStringLiteral("Sample type"));
    legend.addEntry(entryPoint("blood", Qt::red));
    ColorbarGraphicsWidget* bar = legend.addColorbar();
    legend.addEntry(entryPoint("serum", Qt::blue));
    QCOMPARE(legend.colorbars(), QList<ColorbarGraphicsWidget*>{bar});
    QCOMPARE(legend.entries().size(), 2);
    QCOMPARE(legend.entries().at(1)->point().label, QStringLiteral("serum"));

    // The legend is made 200 wider than its preferred size, so the centred title moves clearly
    // away from the left-aligned items, which the title.left() check relies on.
    legend.resize(legend.effectiveSizeHint(Qt::PreferredSize) + QSizeF(200, 0));
    // activate applies the layout at once, so the geometries read below are the laid-out ones.
    legend.layout()->activate();
    const QRectF title = legend.titleWidget()->geometry();
    const QRectF first = legend.entries().at(0)->geometry();
    const QRectF middle = bar->geometry();
    const QRectF last = legend.entries().at(1)->geometry();
    QVERIFY(title.bottom() <= first.top());
    QVERIFY(first.bottom() <= middle.top());
    QVERIFY(middle.bottom() <= last.top());
    // Items hug the left side; the title is centred.
    QCOMPARE(first.left(), middle.left());
    QCOMPARE(first.left(), last.left());
    QVERIFY(title.left() > first.left() + 50);
    // The title's centre must lie within one unit of half the legend's width.
    QVERIFY(std::abs(title.center().x() - legend.size().width() / 2) <= 1.0);
}

void tst_Legend::fontReachesEveryText()
{
    Legend legend;
    legend.addEntry(entryPoint("before", Qt::red));
    ColorbarGraphicsWidget* bar = legend.addColorbar();

    QFont font("Sans", 17);
    legend.setFont(font);
    // This entry is added after setFont, so it must take the legend's font when it is created.
    legend.addEntry(entryPoint("after", Qt::blue));

    // The widget's own font is resolved against the application's, so compare what was set.
    QCOMPARE(legend.font().pointSize(), 17);
    QCOMPARE(legend.titleWidget()->font(), font);
    QCOMPARE(legend.entries().first()->labelWidget()->font(), font);
    for (Charts::GraphicsTextWidget* label : bar->labels())
        QCOMPARE(label->font(), font);
    // The entry added afterwards gets the legend's font too.
    QCOMPARE(legend.entries().last()->labelWidget()->font().pointSize(), 17);
    QCOMPARE(legend.entries().last()->labelWidget()->font().family(), font.family());
}

void tst_Legend::childrenGoWithTheLegend()
{
    auto* legend = new Legend;
    // A QPointer becomes null when its object is deleted; that is how the checks after delete
    // legend see the children go.
    const QPointer<ColorbarGraphicsWidget> bar = legend->addColorbar();
    legend->addEntry(entryPoint("x", Qt::red));
    const QPointer<ScatterPointGraphicsWidget> entry = legend->entries().first();
    // Both children are parented to the legend, which is why deleting the legend deletes them.
    QCOMPARE(bar->parentItem(), legend);
    QCOMPARE(entry->parentItem(), legend);
    delete legend;
    QVERIFY(!bar);
    QVERIFY(!entry);
}

QTEST_MAIN(tst_Legend)
#include "tst_Legend.moc"
