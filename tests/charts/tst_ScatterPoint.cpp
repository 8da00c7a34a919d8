/*
 * Tests how a scatter marker draws each shape and its label through a QPainter, and how the legend
 * entry widget places and paints a marker beside its label. Each check paints onto a white image
 * and reads back only pixels exactly equal to pure red, the colour every test gives the pen or the
 * point, so blended edge pixels never count as ink. markerPixels gives the extent of that ink and
 * countMarkerPixels its amount. renderEntry paints an entry with a default style option at the
 * image origin.
 */
#include "charts/GraphicsTextWidget.h"
#include "charts/ScatterPoint.h"
#include "charts/ScatterPointGraphicsWidget.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

using Charts::ScatterPointGraphicsWidget;

namespace {

// Opaque pure red. The tests compare whole QRgb values, alpha included, so a pixel only partly
// covered by the marker blends with the white and is not counted.
const QRgb Red = qRgb(255, 0, 0);

// The bounding box of the pixels in the marker's colour, or a null rectangle.
QRect markerPixels(const QImage& image)
{
    // The box starts null, and uniting a null QRect with another gives the other. The first red
    // pixel therefore sets the box, and an image with no red leaves it null.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == Red)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Counts ink rather than its extent. A box cannot show gaps, but this count can: a filled 10 by 10
// square must give exactly 100.
int countMarkerPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == Red;
    return count;
}

QImage blankImage()
{
    // 40 by 40 leaves room for a marker of size 5 centred at (20, 20) and for a legend entry's 10
    // pixel square. The premultiplied format is what pixel() is read from in every test.
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// The legend entry painted at the origin of a blank image.
QImage renderEntry(ScatterPointGraphicsWidget& entry)
{
    QImage image = blankImage();
    QPainter painter(&image);
    // A default option carries no exposed rectangle or state, so paint draws the entry as it would
    // unprompted.
    QStyleOptionGraphicsItem option;
    entry.paint(&painter, &option);
    return image;
}

} // namespace

Q_DECLARE_METATYPE(QVector<QPoint>)

class tst_ScatterPoint : public QObject
{
    Q_OBJECT
private slots:
    void markerShapes_data();
    void markerShapes();
    void labelStandsAboveMarker();
    void filledSquareEntryCoversTenByTen();
    void outlinedEntryLeavesInsideEmpty();
    void entryShowsLabelBesideMarker();
};

void tst_ScatterPoint::markerShapes_data()
{
    // The shape goes through the data as a plain int so that a value with no drawing of its own
    // can be passed.
    QTest::addColumn<int>("shape");
    QTest::addColumn<QVector<QPoint>>("inked");
    QTest::addColumn<QVector<QPoint>>("blank");

    // Each marker is centred at (20, 20) with size 5, drawn with a red pen and no brush.
    QTest::newRow("cross reaches size - 1") << int(ScatterPoint::CROSS) << QVector<QPoint>{{16, 16}, {24, 24}, {24, 16}}
                                            << QVector<QPoint>{{15, 15}, {20, 16}, {25, 20}};
    QTest::newRow("plus reaches size") << int(ScatterPoint::PLUS)
                                       << QVector<QPoint>{{15, 20}, {25, 20}, {20, 15}, {20, 25}}
                                       << QVector<QPoint>{{16, 16}, {24, 24}};
    QTest::newRow("square") << int(ScatterPoint::SQUARE) << QVector<QPoint>{{15, 15}, {25, 25}, {15, 25}}
                            << QVector<QPoint>{{20, 20}, {14, 20}, {26, 20}};
    QTest::newRow("diamond") << int(ScatterPoint::DIAMOND) << QVector<QPoint>{{20, 15}, {25, 20}, {20, 25}, {15, 20}}
                             << QVector<QPoint>{{20, 20}, {16, 16}, {24, 24}};
    QTest::newRow("circle") << int(ScatterPoint::CIRCLE) << QVector<QPoint>{{15, 20}, {20, 15}, {25, 20}, {20, 25}}
                            << QVector<QPoint>{{20, 20}, {16, 16}};
    // 8 is passed as a raw int. With no inked points the per-point checks prove nothing, so
    // markerShapes also requires that no red pixel appears at all.
    QTest::newRow("unknown shape draws nothing") << 8 << QVector<QPoint>{} << QVector<QPoint>{{20, 20}, {15, 15}};
}

void tst_ScatterPoint::markerShapes()
{
    QFETCH(int, shape);
    QFETCH(QVector<QPoint>, inked);
    QFETCH(QVector<QPoint>, blank);

    // No size is set, so the expectations rest on the default size of 5 that the data's comment
    // states.
    ScatterPoint marker;
    marker.x = 20;
    marker.y = 20;
    marker.shape = shape;
    QImage image = blankImage();
    {
        // The painter lives in its own block so that it ends, and its drawing reaches the image,
        // before any pixel is read.
        QPainter painter(&image);
        painter.setPen(QPen(QColor(Red)));
        marker.draw(&painter);
    }
    for (const QPoint& p : inked)
        QVERIFY2(image.pixel(p) == Red, qPrintable(QString("(%1, %2) blank").arg(p.x()).arg(p.y())));
    for (const QPoint& p : blank)
        QVERIFY2(image.pixel(p) != Red, qPrintable(QString("(%1, %2) inked").arg(p.x()).arg(p.y())));
    // This check only applies to the row with no inked points.
    if (inked.isEmpty())
        QCOMPARE(countMarkerPixels(image), 0);
}

void tst_ScatterPoint::labelStandsAboveMarker()
{
    ScatterPoint marker;
    marker.x = 30;
    marker.y = 100;
    // A shape value with no drawing, so any red ink must come from the label.
    marker.shape = 99; // the label alone
    marker.label = "one\ntwo";
    QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setPen(QPen(QColor(Red)));
        painter.setBrush(Qt::red); // the label is drawn without it
        marker.draw(&painter);
    }
    // Two lines fit the 40 pixels above the marker, left-aligned at x - 10 and ending at y - 5.
    const QRect text = markerPixels(image);
    QVERIFY(!text.isNull());
    // The label starts at x - 10 = 20. The three extra pixels allow for the first glyph's side
    // bearing.
    QVERIFY2(text.left() >= 20 && text.left() <= 23, qPrintable(QString::number(text.left())));
    QVERIFY(text.bottom() < 95);
    // The ink may reach no higher than 100 - 5 - 40 = 55, the top of the space the comment above
    // gives the two lines.
    QVERIFY(text.top() >= 100 - 5 - 40);
    QVERIFY2(text.height() > 20, "both lines are drawn");
}

void tst_ScatterPoint::filledSquareEntryCoversTenByTen()
{
    ScatterPointGraphicsWidget entry;
    ScatterPoint point;
    point.x = 300; // the entry draws its own copy at its left edge
    point.y = 300;
    point.shape = ScatterPoint::FILLED_SQUARE;
    point.colour = QColor(Red);
    point.label = "Sample";
    entry.setPoint(point);

    const QImage image = renderEntry(entry);
    const QRect box = markerPixels(image);
    // Size and count together prove a solid square with no gaps: 10 × 10 = 100 pixels.
    QCOMPARE(box.size(), QSize(10, 10));
    QCOMPARE(countMarkerPixels(image), 100);
    // Centred 6 pixels from the left edge: columns 1 to 10.
    QCOMPARE(box.left(), 1);
    // Vertically on the middle of the label's line.
    const double middle = entry.labelWidget()->size().height() / 2;
    // QRect::center rounds down for even sizes. The half pixel moves it toward the box's true
    // middle, and one pixel of slack covers the rest.
    QVERIFY(std::abs(box.center().y() + 0.5 - middle) <= 1.0);
}

void tst_ScatterPoint::outlinedEntryLeavesInsideEmpty()
{
    ScatterPointGraphicsWidget entry;
    ScatterPoint point;
    point.shape = ScatterPoint::SQUARE;
    point.colour = QColor(Red);
    entry.setPoint(point);

    const QImage image = renderEntry(entry);
    const QRect box = markerPixels(image);
    // The pen may add a row or column, so the outlined square's width may be 10 or 11.
    QVERIFY(box.width() >= 10 && box.width() <= 11);
    // An unfilled centre means only the outline is drawn, unlike the FILLED_SQUARE entry above.
    QVERIFY(image.pixel(box.center()) != Red);
}

void tst_ScatterPoint::entryShowsLabelBesideMarker()
{
    ScatterPointGraphicsWidget entry;
    ScatterPoint point;
    point.label = "Category A";
    entry.setPoint(point);

    QCOMPARE(entry.labelWidget()->text(), QStringLiteral("Category A"));
    // The label starts 15 pixels in, and the size hint adds those same 15 pixels to the label's
    // own width.
    QCOMPARE(entry.labelWidget()->pos(), QPointF(15, 0));
    const QSizeF label = entry.labelWidget()->preferredSize();
    QCOMPARE(entry.effectiveSizeHint(Qt::PreferredSize), QSizeF(label.width() + 15, label.height()));

    QFont large = entry.font();
    large.setPointSizeF(large.pointSizeF() * 2);
    entry.setFont(large);
    // Setting the entry's font reaches its label widget.
    QCOMPARE(entry.labelWidget()->font(), large);
    // Doubling the point size must raise the entry's preferred height well above its old value, so
    // the hint follows the label's new size.
    QVERIFY(entry.effectiveSizeHint(Qt::PreferredSize).height() > label.height() * 1.5);
}

QTEST_MAIN(tst_ScatterPoint)
#include "tst_ScatterPoint.moc"
