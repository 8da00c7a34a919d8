/*
 * Checks the chart palette's fixed list of colour names, its lookups by name and by index, and the
 * two colour interpolators used for gradients. Each *_data function fills a table of rows, and the
 * slot of the same name QFETCHes one row per run. The interpolator rows pin exact channel values,
 * so truncation toward zero and the clamping of out-of-range and NaN inputs are part of what is
 * checked. The last pair checks that the batch call interpolateRgb, given raw values with a low
 * end and a spread, gives the same pixels as interpolate on each normalised value.
 */
#include "charts/ColorPalette.h"
#include "charts/QColorDoubleLinearInterpolator.h"
#include "charts/QColorLinearInterpolator.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

class tst_ColorPalette : public QObject
{
    Q_OBJECT
private slots:
    void namesInPaletteOrder();
    void colorByName_data();
    void colorByName();
    void colorByIndexWraps_data();
    void colorByIndexWraps();
    void linearInterpolation_data();
    void linearInterpolation();
    void doubleLinearInterpolation_data();
    void doubleLinearInterpolation();
    void batchInterpolationMatchesSingle_data();
    void batchInterpolationMatchesSingle();
};

void tst_ColorPalette::namesInPaletteOrder()
{
    const QStringList names = colorNames();
    // Fifteen names, and colorByIndex wraps at this same count, as the index rows show, so the
    // name list and the colour table must keep the same order and length.
    QCOMPARE(names.size(), 15);
    QCOMPARE(names.first(), QStringLiteral("black"));
    QCOMPARE(names.at(5), QStringLiteral("yelloworange"));
    QCOMPARE(names.at(12), QStringLiteral("turqoise"));
    QCOMPARE(names.last(), QStringLiteral("yellowgreen"));
    // Every name finds the colour at its own index.
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(::colorByName(names.at(i)), ::colorByIndex(i));
}

// Lookups ignore case, as the first two rows show. A name missing from the palette gives an
// invalid QColor rather than a fallback colour, and so does the empty string.
void tst_ColorPalette::colorByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("capitalised orange") << "Orange" << QColor(255, 165, 0);
    QTest::newRow("upper case") << "CADETBLUE" << QColor(95, 158, 160);
    // The palette defines its own green, so the lookup must answer from the palette table and not
    // from Qt's colour names.
    QTest::newRow("palette green, not Qt's") << "green" << QColor(5, 217, 5);
    QTest::newRow("the palette's own spelling") << "turqoise" << QColor(64, 224, 208);
    QTest::newRow("the usual spelling is unknown") << "turquoise" << QColor();
    QTest::newRow("unknown") << "chartreuse" << QColor();
    QTest::newRow("empty") << "" << QColor();
}

void tst_ColorPalette::colorByName()
{
    QFETCH(QString, name);
    QFETCH(QColor, expected);
    const QColor colour = ::colorByName(name);
    // Validity is compared on its own, and channels only when a colour is expected, so unknown
    // names pass just by being invalid.
    QCOMPARE(colour.isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(colour.rgba(), expected.rgba());
}

// Indices wrap modulo the 15 entries into 0..14, with negatives counted back from the end: -1
// gives entry 14 and 16 gives entry 1.
void tst_ColorPalette::colorByIndexWraps_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("first") << 0 << QColor(0, 0, 0);
    QTest::newRow("last") << 14 << QColor(154, 205, 50);
    QTest::newRow("15 wraps to black") << 15 << QColor(0, 0, 0);
    QTest::newRow("16 wraps to red") << 16 << QColor(255, 0, 0);
    QTest::newRow("negative counts back") << -1 << QColor(154, 205, 50);
    // -2147483648 = -143165577 * 15 + 7
    QTest::newRow("most negative") << std::numeric_limits<int>::min() << QColor(138, 43, 226);
}

void tst_ColorPalette::colorByIndexWraps()
{
    QFETCH(int, index);
    QFETCH(QColor, expected);
    // Comparing rgba also compares alpha, so the palette entries must be fully opaque to match.
    QCOMPARE(::colorByIndex(index).rgba(), expected.rgba());
}

// The endpoints are fixed in linearInterpolation, and x is the position between them, nominally
// 0..1. At 0.5 the exact channels are (127.5, 50, 132.5), which truncate to (127, 50, 132).
void tst_ColorPalette::linearInterpolation_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<QColor>("expected");

    // From (0, 100, 255) to (255, 0, 10).
    QTest::newRow("start") << 0.0 << QColor(0, 100, 255);
    QTest::newRow("end") << 1.0 << QColor(255, 0, 10);
    QTest::newRow("truncated toward zero") << 0.5 << QColor(127, 50, 132);
    // Inputs outside 0..1 are clamped to the nearer end, and NaN counts as the start instead of
    // spreading through the arithmetic.
    QTest::newRow("below range held at start") << -2.0 << QColor(0, 100, 255);
    QTest::newRow("above range held at end") << 7.0 << QColor(255, 0, 10);
    QTest::newRow("NaN held at start") << std::numeric_limits<double>::quiet_NaN() << QColor(0, 100, 255);
}

void tst_ColorPalette::linearInterpolation()
{
    QFETCH(double, x);
    QFETCH(QColor, expected);
    const QColorLinearInterpolator interpolator(QColor(0, 100, 255, 40), QColor(255, 0, 10));
    // Always opaque, whatever the ends' alpha.
    QCOMPARE(interpolator.interpolate(x).rgba(), expected.rgba());
}

// There are three stops, at 0, 0.5 and 1, and each half is a plain linear blend of its two stops.
// At 0.25, halfway from (0, 0, 255) to (0, 255, 0) is (0, 127.5, 127.5), which truncates to (0,
// 127, 127).
void tst_ColorPalette::doubleLinearInterpolation_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<QColor>("expected");

    // Blue, green, red as Qt's global colours.
    QTest::newRow("low") << 0.0 << QColor(0, 0, 255);
    QTest::newRow("quarter: halfway from low to middle") << 0.25 << QColor(0, 127, 127);
    QTest::newRow("half: exactly the middle") << 0.5 << QColor(0, 255, 0);
    QTest::newRow("three quarters") << 0.75 << QColor(127, 127, 0);
    QTest::newRow("high") << 1.0 << QColor(255, 0, 0);
}

void tst_ColorPalette::doubleLinearInterpolation()
{
    QFETCH(double, x);
    QFETCH(QColor, expected);
    const QColorDoubleLinearInterpolator interpolator(Qt::blue, Qt::green, Qt::red);
    QCOMPARE(interpolator.interpolate(x).rgba(), expected.rgba());
}

QTEST_APPLESS_MAIN(tst_ColorPalette)
#include "tst_ColorPalette.moc"

void tst_ColorPalette::batchInterpolationMatchesSingle_data()
{
    // Each row is a raw data range given as its low end and its width. interpolateRgb maps a value
    // v to (v - low) / spread itself.
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("spread");

    QTest::newRow("unit range") << 0.0 << 1.0;
    QTest::newRow("negative range") << -5.0 << 3.0;
    QTest::newRow("range of fractions") << 0.1 << 0.7;
    // Here 1.7e308 * 2 overflows to +infinity and low - spread to -infinity, so the ends of the
    // sweep land on the non-finite branch.
    QTest::newRow("huge range") << -1e308 << 1.7e308;
    // Neighbouring sweep values differ by only 2e-15, a few units in the last place of 1.0, so the
    // rounding of the normalisation is exercised.
    QTest::newRow("tiny range") << 1.0 << 1e-12;
}

void tst_ColorPalette::batchInterpolationMatchesSingle()
{
    QFETCH(double, low);
    QFETCH(double, spread);
    // A sweep across and beyond the range, the halfway point, and values without a place on it;
    // an odd count leaves one value for the end of the batch.
    std::vector<double> values;
    // 1501 sweep values run from low - spread to low + 2 * spread; with the six extra values the
    // count is 1507.
    for (int i = -500; i <= 1000; ++i)
        values.push_back(low + spread * (i / 500.0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    values.insert(values.end(), {low + spread / 2, nan, inf, -inf, low, low + spread});
    QVERIFY(values.size() % 2 == 1);

    const QColorDoubleLinearInterpolator gradient(Qt::blue, Qt::green, Qt::red);
    std::vector<QRgb> batch(values.size());
    // Results go into one QRgb per input, in input order.
    gradient.interpolateRgb(values.data(), qint64(values.size()), low, spread, batch.data());
    for (size_t i = 0; i < values.size(); ++i) {
        // In the batch, a non-finite input must come out as 0, a fully transparent pixel. A finite
        // one must equal the single-value path exactly, including the clamping beyond the range.
        const QRgb single = std::isfinite(values[i]) ? gradient.interpolate((values[i] - low) / spread).rgba()
                                                     : QRgb(0);
        // The message prints the value with 17 significant digits, enough to reproduce the double,
        // and both pixels in hex at a field width of eight.
        QVERIFY2(batch[i] == single, qPrintable(QStringLiteral("value %1: %2 instead of %3")
                                                    .arg(values[i], 0, 'g', 17)
                                                    .arg(batch[i], 8, 16)
                                                    .arg(single, 8, 16)));
    }
}
