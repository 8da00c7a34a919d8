#include "charts/ColorPalette.h"
#include "charts/QColorDoubleLinearInterpolator.h"
#include "charts/QColorLinearInterpolator.h"

#include <QtTest>

#include <limits>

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
};

void tst_ColorPalette::namesInPaletteOrder()
{
    const QStringList names = colorNames();
    QCOMPARE(names.size(), 15);
    QCOMPARE(names.first(), QStringLiteral("black"));
    QCOMPARE(names.at(5), QStringLiteral("yelloworange"));
    QCOMPARE(names.at(12), QStringLiteral("turqoise"));
    QCOMPARE(names.last(), QStringLiteral("yellowgreen"));
    // Every name finds the colour at its own index.
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(::colorByName(names.at(i)), ::colorByIndex(i));
}

void tst_ColorPalette::colorByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("capitalised orange") << "Orange" << QColor(255, 165, 0);
    QTest::newRow("upper case") << "CADETBLUE" << QColor(95, 158, 160);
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
    QCOMPARE(colour.isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(colour.rgba(), expected.rgba());
}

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
    QCOMPARE(::colorByIndex(index).rgba(), expected.rgba());
}

void tst_ColorPalette::linearInterpolation_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<QColor>("expected");

    // From (0, 100, 255) to (255, 0, 10).
    QTest::newRow("start") << 0.0 << QColor(0, 100, 255);
    QTest::newRow("end") << 1.0 << QColor(255, 0, 10);
    QTest::newRow("truncated toward zero") << 0.5 << QColor(127, 50, 132);
    QTest::newRow("below range held at start") << -2.0 << QColor(0, 100, 255);
    QTest::newRow("above range held at end") << 7.0 << QColor(255, 0, 10);
    QTest::newRow("NaN held at start") << std::numeric_limits<double>::quiet_NaN()
                                       << QColor(0, 100, 255);
}

void tst_ColorPalette::linearInterpolation()
{
    QFETCH(double, x);
    QFETCH(QColor, expected);
    const QColorLinearInterpolator interpolator(QColor(0, 100, 255, 40), QColor(255, 0, 10));
    // Always opaque, whatever the ends' alpha.
    QCOMPARE(interpolator.interpolate(x).rgba(), expected.rgba());
}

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
