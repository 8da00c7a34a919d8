// The colour scale and the colour maps it spreads: the generated tables' ends, direction,
// values beyond the range, NaN and the infinities, and the gradient's agreement with the
// plug-in's own three-colour interpolator.

#include "charts/ColorScale.h"
#include "charts/QColorDoubleLinearInterpolator.h"
#include "data/ColorMap.h"

#include <QtTest>

#include <cmath>
#include <limits>

using Charts::ColorScale;

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Formats a colour as QColor::name's #rrggbb. Alpha is dropped, so the tests check it separately
// with qAlpha.
QString hex(QRgb rgb)
{
    return QColor::fromRgb(rgb).name();
}

} // namespace

class tst_ColorScale : public QObject
{
    Q_OBJECT
private slots:
    void valuesTakeTheirColors_data();
    void valuesTakeTheirColors();
    void everyMapIsOpaqueAndNamed();
    void gradientMatchesTheInterpolator();
    void degenerateRangesGetASpread_data();
    void degenerateRangesGetASpread();
    void batchMatchesOneByOne();
};

// Rows give a map name, whether it runs backwards, a value and the expected colour. Reversing
// swaps the ends. A value beyond the range, even an infinite one, takes the nearer end's colour,
// while NaN gets the fixed no-data colour instead of an end.
void tst_ColorScale::valuesTakeTheirColors_data()
{
    QTest::addColumn<QString>("map");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("color");

    // The range is 10 .. 20 throughout.
    QTest::newRow("viridis low end") << "viridis" << false << 10.0 << "#440154";
    QTest::newRow("viridis high end") << "viridis" << false << 20.0 << "#fde725";
    QTest::newRow("viridis reversed low end") << "viridis" << true << 10.0 << "#fde725";
    QTest::newRow("below the range takes the low end") << "viridis" << false << -1e300 << "#440154";
    QTest::newRow("above the range takes the high end") << "viridis" << false << 1e300 << "#fde725";
    QTest::newRow("minus infinity takes the low end") << "viridis" << false << -Inf << "#440154";
    QTest::newRow("plus infinity takes the high end") << "viridis" << false << Inf << "#fde725";
    QTest::newRow("NaN is no data") << "viridis" << false << NaN << "#d3d3d3";
    QTest::newRow("grey low end is black") << "grey" << false << 10.0 << "#000000";
    QTest::newRow("grey high end is white") << "grey" << false << 20.0 << "#ffffff";
    QTest::newRow("blue-green-red low") << "blue-green-red" << false << 10.0 << "#0000ff";
    // 15 is the middle of 10..20, so it lands exactly on the map's middle stop.
    QTest::newRow("blue-green-red middle") << "blue-green-red" << false << 15.0 << "#00ff00";
    QTest::newRow("blue-green-red high") << "blue-green-red" << false << 20.0 << "#ff0000";
    QTest::newRow("blue-green-red reversed low") << "blue-green-red" << true << 10.0 << "#ff0000";
}

void tst_ColorScale::valuesTakeTheirColors()
{
    QFETCH(QString, map);
    QFETCH(bool, reversed);
    QFETCH(double, value);
    QFETCH(QString, color);
    const ColorMap* colorMap = ColorMap::find(map);
    QVERIFY(colorMap);
    // The scale spreads the map over 10..20, so 10 takes the map's start and 20 its end unless
    // reversed.
    const ColorScale scale(colorMap, reversed, 10.0, 20.0);
    QCOMPARE(hex(scale.color(value)), color);
    QRgb batch = 0;
    // The batch call with a count of one must agree with color(), for NaN and the infinities as
    // well.
    scale.colors(&value, 1, &batch);
    QCOMPARE(hex(batch), color);
    QCOMPARE(qAlpha(batch), 255);
}

// Pins the registered maps and their order, and shows that lookup by name is exact: a difference
// in case, or the empty name, finds nothing.
void tst_ColorScale::everyMapIsOpaqueAndNamed()
{
    const QStringList names = ColorMap::names();
    QCOMPARE(names, QStringList({"blue-green-red", "viridis", "magma", "inferno", "plasma", "cividis", "turbo", "grey",
                                 "coolwarm"}));
    for (const QString& name : names) {
        const ColorMap* map = ColorMap::find(name);
        QVERIFY2(map, qPrintable(name));
        QCOMPARE(map->name(), name);
        // Only coolwarm reports being centred at zero.
        QCOMPARE(map->centredAtZero(), name == QLatin1String("coolwarm"));
        // 101 samples across 0..1, each of which must be fully opaque.
        for (int i = 0; i <= 100; ++i)
            QCOMPARE(qAlpha(map->at(i / 100.0)), 255);
    }
    QVERIFY(!ColorMap::find(QStringLiteral("Viridis")));
    QVERIFY(!ColorMap::find(QString()));
}

void tst_ColorScale::gradientMatchesTheInterpolator()
{
    // Two codes compute the same gradient: the plain look's interpolator and the colour map.
    const QColorDoubleLinearInterpolator interpolator(Qt::blue, Qt::green, Qt::red);
    const ColorMap* map = ColorMap::find(QStringLiteral("blue-green-red"));
    // 1001 samples are compared as #rrggbb names, so any rounding difference between the two codes
    // fails at the first sample where it appears.
    for (int i = 0; i <= 1000; ++i) {
        const double t = i / 1000.0;
        QCOMPARE(hex(map->at(t)), interpolator.interpolate(t).name());
    }
}

// Ranges that cannot be spread as given: equal ends, both ends zero, ends in the wrong order, and
// no finite end at all.
void tst_ColorScale::degenerateRangesGetASpread_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::newRow("one value") << 4.0 << 4.0;
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("reversed ends") << 5.0 << 1.0;
    QTest::newRow("no finite end") << NaN << Inf;
}

void tst_ColorScale::degenerateRangesGetASpread()
{
    QFETCH(double, low);
    QFETCH(double, high);
    const ColorScale scale(ColorMap::find(QStringLiteral("viridis")), false, low, high);
    QVERIFY(std::isfinite(scale.low()));
    QVERIFY(std::isfinite(scale.high()));
    // The stored ends come out finite and strictly ordered, so high - low is positive.
    QVERIFY(scale.low() < scale.high());
    // A finite low end must stay inside the widened range. For NaN, only the checks above apply.
    if (std::isfinite(low))
        QVERIFY(scale.low() <= low && low <= scale.high());
    // Whatever the range, a value gets an opaque colour.
    QCOMPARE(qAlpha(scale.color(low)), 255);
}

// Checks colors() against color() for a reversed map over -3..7.5. The 301 values from -10 to 20
// fall below, inside and above the range, followed by NaN, both infinities and both exact ends.
void tst_ColorScale::batchMatchesOneByOne()
{
    const ColorScale scale(ColorMap::find(QStringLiteral("turbo")), true, -3.0, 7.5);
    QVector<double> values;
    for (int i = -100; i <= 200; ++i)
        values << i / 10.0;
    values << NaN << Inf << -Inf << 7.5 << -3.0;
    QVector<QRgb> batch(values.size());
    scale.colors(values.constData(), static_cast<std::size_t>(values.size()), batch.data());
    for (int i = 0; i < values.size(); ++i)
        QVERIFY2(batch[i] == scale.color(values[i]), qPrintable(QString::number(values[i])));
}

// Needs no GUI application, since colours are only computed and never painted.
QTEST_GUILESS_MAIN(tst_ColorScale)
#include "tst_ColorScale.moc"
