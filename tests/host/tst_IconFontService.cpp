/*
 * Checks the service that loads the icon font: a readable font loads and registers its QtAwesome
 * in a DIContainer, an unreadable path is reported yet still yields blank icons of the asked size,
 * and glyphs are drawn in the colour picked by icon mode and state. Colour checks render a 16 x 16
 * pixmap and sort its pixels with coverage() into transparent, exactly the expected colour, or
 * visibly another hue. Each test builds its own IconFontService, so nothing carries over between
 * tests.
 */
#include "host/icons/GlyphIconPainter.h"
#include "host/icons/IconFontService.h"
#include "tests/support/TestPaths.h"

#include "plugin/DIContainer.h"
#include "widgets/QtAwesome.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QtTest>

#include <stdexcept>

namespace {

// Pure red and pure blue have hues 0 and 240, so a glyph drawn in the wrong one of them counts as
// foreign.
const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);

// A pixel fitting none of the three counts nowhere: edges with alpha 1 to 64, or partly opaque
// pixels in the expected hue.
struct Coverage
{
    int transparent = 0;
    int exact = 0;   // opaque pixels of exactly the expected colour
    int foreign = 0; // visible pixels of any other hue
};

// Counts the glyph's pixels: antialiased edges are partly transparent but keep the hue.
Coverage coverage(const QPixmap& pixmap, const QColor& color)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    Coverage result;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // QColor::hue() gives -1 for greys, so a visible grey or black pixel differs from
            // red's hue 0 and is foreign.
            if (pixel.alpha() == 0)
                ++result.transparent;
            else if (pixel.alpha() == 255 && pixel.rgb() == color.rgb())
                ++result.exact;
            else if (pixel.alpha() > 64 && pixel.hue() != color.hue())
                ++result.foreign;
        }
    }
    return result;
}

} // namespace

class tst_IconFontService : public QObject
{
    Q_OBJECT
private slots:
    void loadsTheFontAndRegisters();
    void unknownFontIsReported();
    void glyphColourFollowsModeAndState_data();
    void glyphColourFollowsModeAndState();
    void glyphsDiffer();
};

void tst_IconFontService::loadsTheFontAndRegisters()
{
    IconFontService service(TestPaths::pluginFontPath());
    QVERIFY2(service.isLoaded(), qPrintable(service.errorString()));
    QCOMPARE(service.awesome()->fontFamily(), QStringLiteral("FontAwesome"));
    QVERIFY(service.awesome()->glyphPainter());

    DIContainer container;
    // An empty container throws std::runtime_error for an unregistered type; after registerIn it
    // hands back the service's own instance and the entry records the container.
    QVERIFY_EXCEPTION_THROWN(container.get<QtAwesome>(), std::runtime_error);
    service.registerIn(container);
    QCOMPARE(container.get<QtAwesome>(), service.awesome());
    QCOMPARE(container.entry(type_name<QtAwesome>(), false).container, &container);
}

void tst_IconFontService::unknownFontIsReported()
{
    IconFontService service(QStringLiteral(":/no/such/font.ttf"));
    QVERIFY(!service.isLoaded());
    QVERIFY(service.errorString().contains(":/no/such/font.ttf"));
    // Still a working service: icons render, they only show no glyph.
    QCOMPARE(service.awesome()->icon(0xF06E).pixmap(QSize(16, 16)).size(), QSize(16, 16));
}

void tst_IconFontService::glyphColourFollowsModeAndState_data()
{
    QTest::addColumn<QVariantMap>("options");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("state");
    QTest::addColumn<QColor>("expected");

    const QVariantMap redBlue{{"color", Red}, {"color-off", Blue}};
    QTest::newRow("normal on: color") << redBlue << int(QIcon::Normal) << int(QIcon::On) << Red;
    QTest::newRow("normal off: color-off") << redBlue << int(QIcon::Normal) << int(QIcon::Off) << Blue;
    QTest::newRow("active borrows the normal colours") << redBlue << int(QIcon::Active) << int(QIcon::Off) << Blue;
    QTest::newRow("off falls back to color when color-off is invalid")
        << QVariantMap{{"color", Red}, {"color-off", QColor()}} << int(QIcon::Normal) << int(QIcon::Off) << Red;
    QTest::newRow("disabled has its own colour")
        << QVariantMap{{"color", Red}, {"color-disabled", Blue}} << int(QIcon::Disabled) << int(QIcon::On) << Blue;
}

void tst_IconFontService::glyphColourFollowsModeAndState()
{
    QFETCH(QVariantMap, options);
    QFETCH(int, mode);
    QFETCH(int, state);
    QFETCH(QColor, expected);

    IconFontService service(TestPaths::pluginFontPath());
    // Given options override the service's defaults for exactly these keys.
    if (!options.contains("color-off"))
        options.insert("color-off", QColor());
    const QPixmap pixmap =
        service.awesome()->icon(0xF06E, options).pixmap(QSize(16, 16), QIcon::Mode(mode), QIcon::State(state));
    QCOMPARE(pixmap.size(), QSize(16, 16));
    const Coverage seen = coverage(pixmap, expected);
    // More than 64 of the 256 pixels must stay transparent and more than 10 be exactly the
    // expected colour, with no visible pixel of another hue.
    QVERIFY2(seen.transparent > 16 * 16 / 4, "the background stays transparent");
    QVERIFY2(seen.exact > 10, "the glyph shows in its colour");
    QCOMPARE(seen.foreign, 0);
}

void tst_IconFontService::glyphsDiffer()
{
    IconFontService service(TestPaths::pluginFontPath());
    // color-off is red too, so both states draw red and the images can differ only by glyph.
    const QVariantMap red{{"color", Red}, {"color-off", Red}};
    const QImage eye = service.awesome()->icon(0xF06E, red).pixmap(QSize(16, 16)).toImage();
    const QImage slash = service.awesome()->icon(0xF070, red).pixmap(QSize(16, 16)).toImage();
    QVERIFY(eye != slash);

    // Without colours of its own a glyph takes the palette's text colour.
    const QColor text = QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
    // The pixmap is drawn in the default Normal mode and Off state; more than 10 pixels must match
    // the palette's active WindowText exactly.
    QVERIFY(coverage(service.awesome()->icon(0xF06E).pixmap(QSize(16, 16)), text).exact > 10);
}

QTEST_MAIN(tst_IconFontService)
#include "tst_IconFontService.moc"
