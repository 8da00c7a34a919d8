// The view options: command-line texts, refusal of unsound values, the settings they are kept
// under, and the signal that tells the node.

#include "data/ViewOptions.h"

#include <QSignalSpy>
#include <QtTest>

using Values = ViewOptions::Values;

class tst_ViewOptions : public QObject
{
    Q_OBJECT
private slots:
    void colorMapTexts_data();
    void colorMapTexts();
    void rangeTexts_data();
    void rangeTexts();
    void unsoundValuesAreRefused();
    void settingsRoundTrip();
    void badSettingsFallBackKeyByKey();
};

void tst_ViewOptions::colorMapTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("reversed");
    QTest::newRow("plain") << "viridis" << true << "viridis" << false;
    QTest::newRow("reversed") << "magma-reversed" << true << "magma" << true;
    QTest::newRow("the default's name") << "blue-green-red-reversed" << true << "blue-green-red" << true;
    QTest::newRow("unknown") << "jet" << false << QString() << false;
    QTest::newRow("case matters") << "Viridis" << false << QString() << false;
    QTest::newRow("suffix alone") << "-reversed" << false << QString() << false;
    QTest::newRow("empty") << "" << false << QString() << false;
}

void tst_ViewOptions::colorMapTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    Values values;
    const QString problem = ViewOptions::parseColorMap(text, values);
    QCOMPARE(problem.isEmpty(), ok);
    if (!ok) {
        QVERIFY(problem.contains(QLatin1String("viridis"))); // the message lists the choices
        QCOMPARE(values, Values());                          // and nothing changed
        return;
    }
    QTEST(values.colorMap, "name");
    QTEST(values.reversed, "reversed");
    QCOMPARE(ViewOptions::colorMapText(values), text);
}

void tst_ViewOptions::rangeTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::newRow("full") << "full" << true << int(ViewOptions::FullRange) << 1.0 << 99.0;
    QTest::newRow("percentiles") << "p1,p99" << true << int(ViewOptions::Percentiles) << 1.0 << 99.0;
    QTest::newRow("percentiles without second p")
        << "p2.5,97.5" << true << int(ViewOptions::Percentiles) << 2.5 << 97.5;
    QTest::newRow("whole percent range") << "p0,p100" << true << int(ViewOptions::Percentiles) << 0.0 << 100.0;
    QTest::newRow("manual") << "-5:5" << true << int(ViewOptions::ManualRange) << -5.0 << 5.0;
    QTest::newRow("manual exponents") << "1e-7:3e-7" << true << int(ViewOptions::ManualRange) << 1e-7 << 3e-7;
    QTest::newRow("percent beyond 100") << "p1,p101" << false << 0 << 0.0 << 0.0;
    QTest::newRow("percentiles upside down") << "p99,p1" << false << 0 << 0.0 << 0.0;
    QTest::newRow("manual upside down") << "5:-5" << false << 0 << 0.0 << 0.0;
    QTest::newRow("manual empty width") << "3:3" << false << 0 << 0.0 << 0.0;
    QTest::newRow("manual infinite") << "0:inf" << false << 0 << 0.0 << 0.0;
    QTest::newRow("manual NaN") << "nan:1" << false << 0 << 0.0 << 0.0;
    QTest::newRow("decimal comma") << "0,5:1" << false << 0 << 0.0 << 0.0;
    QTest::newRow("three parts") << "1:2:3" << false << 0 << 0.0 << 0.0;
    QTest::newRow("word") << "auto" << false << 0 << 0.0 << 0.0;
}

void tst_ViewOptions::rangeTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    Values values;
    const QString problem = ViewOptions::parseRange(text, values);
    QVERIFY2(problem.isEmpty() == ok, qPrintable(problem));
    if (!ok) {
        QVERIFY(problem.contains(text));
        QCOMPARE(values, Values());
        return;
    }
    QTEST(int(values.rangeMode), "mode");
    QTEST(values.rangeLow, "low");
    QTEST(values.rangeHigh, "high");
    // What is written back parses to the same values.
    Values again;
    QCOMPARE(ViewOptions::parseRange(ViewOptions::rangeText(values), again), QString());
    QCOMPARE(again, values);
}

void tst_ViewOptions::unsoundValuesAreRefused()
{
    ViewOptions options;
    QSignalSpy changed(&options, &ViewOptions::changed);
    Values values;
    values.colorMap = QStringLiteral("nonsense");
    QVERIFY(!options.setValues(values));
    values = Values();
    values.rangeMode = ViewOptions::ManualRange;
    values.rangeLow = 2;
    values.rangeHigh = 1;
    QVERIFY(!options.setValues(values));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(options.values(), Values());

    QVERIFY(options.setValues(Values())); // the same values: no signal
    QCOMPARE(changed.count(), 0);
    values.rangeHigh = 3;
    QVERIFY(options.setValues(values));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(options.values(), values);
}

void tst_ViewOptions::settingsRoundTrip()
{
    Values values;
    values.colorMap = QStringLiteral("cividis");
    values.reversed = true;
    values.rangeMode = ViewOptions::ManualRange;
    values.rangeLow = -0.1;
    values.rangeHigh = 1e9;
    values.gridOver = true;
    values.equalScale = true;
    const QVariantMap map = ViewOptions::toVariantMap(values);
    QCOMPARE(map.value("colorMap").toString(), QStringLiteral("cividis-reversed"));
    QCOMPARE(ViewOptions::fromVariantMap(map), values);
}

void tst_ViewOptions::badSettingsFallBackKeyByKey()
{
    // A broken colour map keeps a good range, and the other way round; other types are ignored.
    Values manual;
    ViewOptions::parseRange(QStringLiteral("0:10"), manual);
    Values expected = Values();
    expected.rangeMode = manual.rangeMode;
    expected.rangeLow = manual.rangeLow;
    expected.rangeHigh = manual.rangeHigh;
    QCOMPARE(ViewOptions::fromVariantMap({{"colorMap", "nonsense"}, {"range", "0:10"}}), expected);
    Values magma;
    magma.colorMap = QStringLiteral("magma");
    QCOMPARE(ViewOptions::fromVariantMap({{"colorMap", "magma"}, {"range", "p50,p10"}}), magma);
    QCOMPARE(ViewOptions::fromVariantMap({{"colorMap", 17}, {"range", QVariantList{1, 2}}, {"equalScale", "no"}}),
             Values());
    QCOMPARE(ViewOptions::fromVariantMap({}), Values());
}

QTEST_GUILESS_MAIN(tst_ViewOptions)
#include "tst_ViewOptions.moc"
