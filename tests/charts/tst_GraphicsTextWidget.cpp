/*
 * Checks the text widget used for chart labels: its default text, a size hint taken from the font
 * metrics of the text it shows, painting inside its own rectangle, cutting long texts to a width
 * or a maximum length with a tooltip, and a suffix that is shown but kept out of text(). Every
 * size check compares with QFontMetricsF::size under Qt::TextSingleLine on the shown text. So the
 * hint must follow changes of text, font and suffix at once, without waiting for a layout pass.
 */
#include "charts/GraphicsTextWidget.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

using Charts::GraphicsTextWidget;

class tst_GraphicsTextWidget : public QObject
{
    Q_OBJECT
private slots:
    void newWidgetShowsUndefined();
    void largerFontGrowsPreferredSizeAtOnce();
    void emptyTextHasZeroWidth();
    void paintsBlackTextInsideItsRectangle();
    void longTextsAreCutToWhatCanBeSeen_data();
    void longTextsAreCutToWhatCanBeSeen();
    void suffixIsShownButNotPartOfTheText();
};

void tst_GraphicsTextWidget::newWidgetShowsUndefined()
{
    GraphicsTextWidget widget;
    QCOMPARE(widget.text(), QStringLiteral("undefined"));
    // Preferred and minimum sizes both equal the measured size of the default text in the default
    // font.
    const QSizeF expected = QFontMetricsF(QFont()).size(Qt::TextSingleLine, "undefined");
    QCOMPARE(widget.preferredSize(), expected);
    QCOMPARE(widget.minimumSize(), expected);
    // Outside a layout the widget takes its text's size, so it paints without being resized.
    QCOMPARE(widget.size(), expected);
}

void tst_GraphicsTextWidget::largerFontGrowsPreferredSizeAtOnce()
{
    GraphicsTextWidget widget;
    widget.setText("Intensity");
    const QSizeF before = widget.preferredSize();

    QFont large = widget.font();
    large.setPointSizeF(large.pointSizeF() * 3);
    widget.setFont(large);

    // Tripling the font must more than double both dimensions. Right after setFont, the hint must
    // also match the new font's metrics exactly.
    QVERIFY(widget.preferredSize().width() > before.width() * 2);
    QVERIFY(widget.preferredSize().height() > before.height() * 2);
    QCOMPARE(widget.preferredSize(), QFontMetricsF(large).size(Qt::TextSingleLine, "Intensity"));
}

void tst_GraphicsTextWidget::emptyTextHasZeroWidth()
{
    GraphicsTextWidget widget;
    widget.setText(QString());
    // Empty text is zero wide but keeps the height of one line of the font.
    QCOMPARE(widget.preferredSize().width(), 0.0);
    // Outside a layout the widget shrinks with its text too.
    QCOMPARE(widget.size().width(), 0.0);
    QCOMPARE(widget.preferredSize().height(), QFontMetricsF(QFont()).size(Qt::TextSingleLine, QString()).height());
}

void tst_GraphicsTextWidget::paintsBlackTextInsideItsRectangle()
{
    GraphicsTextWidget widget;
    widget.setText("XXXX");
    widget.setPos(7, 5); // the text is drawn in item coordinates, not at the position
    const QSize size = widget.size().toSize();

    // A 20-pixel margin beyond the widget's size lets any drawing outside its rectangle be caught.
    QImage image(size + QSize(20, 20), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QStyleOptionGraphicsItem option;
        widget.paint(&painter, &option);
    }

    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Pixels with a grey level above 128 count as background.
            if (qGray(pixel) > 128)
                continue;
            ++dark;
            // Each dark pixel must lie within the widget's size, with the bounds included.
            QVERIFY2(x <= size.width() && y <= size.height(), qPrintable(QString("dark pixel at %1,%2").arg(x).arg(y)));
            // Equal channels mean the text is drawn in black or grey and not in a colour.
            QVERIFY(qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel));
        }
    }
    // More than ten dark pixels show that the text was really drawn.
    QVERIFY(dark > 10);
}

void tst_GraphicsTextWidget::longTextsAreCutToWhatCanBeSeen_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<double>("elideWidth"); // 0: none
    QTest::addColumn<bool>("elided");
    QTest::newRow("short text, no limit") << 20 << 0.0 << false;
    QTest::newRow("short text within its width") << 20 << 1000.0 << false;
    QTest::newRow("short text wider than its width") << 20 << 60.0 << true;
    // At the boundary, exactly MaximumShownLength characters are shown whole and one more is cut,
    // whatever the width.
    QTest::newRow("just the longest shown") << GraphicsTextWidget::MaximumShownLength << 0.0 << false;
    QTest::newRow("one character more") << GraphicsTextWidget::MaximumShownLength + 1 << 0.0 << true;
    // 4 * 1024 * 1024 characters, far beyond the shown length.
    QTest::newRow("4 MB, no limit") << 4 * 1024 * 1024 << 0.0 << true;
    QTest::newRow("4 MB in 200 pixels") << 4 * 1024 * 1024 << 200.0 << true;
}

// A dataset value or title of megabytes is measured and drawn only as far as it can be seen;
// the text itself is kept whole and the tooltip shows a bounded start of it.
void tst_GraphicsTextWidget::longTextsAreCutToWhatCanBeSeen()
{
    QFETCH(int, length);
    QFETCH(double, elideWidth);
    QFETCH(bool, elided);
    const QString text(length, QLatin1Char('w'));
    GraphicsTextWidget widget;
    widget.setElideWidth(elideWidth);
    widget.setText(text);

    // text() keeps the whole string, however much is cut for display.
    QCOMPARE(widget.text().size(), length);
    QCOMPARE(widget.isElided(), elided);
    // The shown text holds at most the kept characters plus the single ellipsis character checked
    // below.
    QVERIFY(widget.shownText().size() <= GraphicsTextWidget::MaximumShownLength + 1);
    const QFontMetricsF metrics(widget.font());
    // The size hint comes from the shown text, so an elided text is never wider than a set elide
    // width.
    QCOMPARE(widget.preferredSize(), metrics.size(Qt::TextSingleLine, widget.shownText()));
    if (elideWidth > 0)
        QVERIFY(widget.preferredWidth() <= elideWidth);
    if (elided) {
        QVERIFY(widget.shownText().endsWith(QChar(0x2026)));
        // Only a cut text gets a tooltip, holding the first MaximumTooltipLength characters of the
        // full text; otherwise the tooltip stays empty.
        QCOMPARE(widget.toolTip(), text.left(GraphicsTextWidget::MaximumTooltipLength));
    } else {
        QCOMPARE(widget.shownText(), text);
        QVERIFY(widget.toolTip().isEmpty());
    }
}

// The suffix is appended to the shown text and counted in the size hint, while text() returns only
// what setText gave. Setting an empty suffix removes it.
void tst_GraphicsTextWidget::suffixIsShownButNotPartOfTheText()
{
    GraphicsTextWidget widget;
    widget.setText("x");
    widget.setSuffix(" (+9007199254740992)");
    QCOMPARE(widget.text(), QStringLiteral("x"));
    QCOMPARE(widget.shownText(), QStringLiteral("x (+9007199254740992)"));
    QCOMPARE(widget.preferredSize(), QFontMetricsF(widget.font()).size(Qt::TextSingleLine, widget.shownText()));
    widget.setSuffix(QString());
    QCOMPARE(widget.shownText(), QStringLiteral("x"));
}

// QTEST_MAIN creates the GUI application that fonts and painting need.
QTEST_MAIN(tst_GraphicsTextWidget)
#include "tst_GraphicsTextWidget.moc"
