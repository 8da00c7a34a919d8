// The view options: command-line texts, refusal of unsound values, the settings they are kept
// under, and the signal that tells the node.

#include "data/ViewOptions.h"

#include <QSignalSpy>
#include <QtTest>

using Values = ViewOptions::Values;

// Slots are declared here and defined below. Each builds its own Values or ViewOptions, so no
// state passes between tests.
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
    void scaleBarSettings_data();
    void scaleBarSettings();
    void equalScaleChoiceOfOlderSettings();
    void scaleBarUnitOfTheColumns();
};

// A name may carry the suffix "-reversed", which sets reversed. Matching is case-sensitive, and
// the suffix alone leaves an empty name, which is refused.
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

// On failure, parseColorMap returns a message naming the choices and leaves values untouched. On
// success, colorMapText must print exactly the parsed text back.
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

// "full" still yields 1 and 99, so the percentile bounds stay at their defaults under FullRange.
// The second "p" is optional. Manual bounds must be finite with low below high, and a decimal
// comma is refused.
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

// A refusal quotes the offending text and changes nothing. Text written back by rangeText must
// parse to equal values.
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

// setValues refuses an unknown colour map and an upside-down manual range, keeps the defaults and
// emits nothing. Equal values are accepted silently, and changed fires once for a real change.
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
    // values still holds ManualRange with low 2 from above, so a high of 3 makes 2:3 valid.
    values.rangeHigh = 3;
    QVERIFY(options.setValues(values));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(options.values(), values);
}

// The colour map and the reversed flag are kept as one text, "cividis-reversed". fromVariantMap
// restores every field, including the µm unit.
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
    values.equalScaleChosen = true;
    values.scaleBar = true;
    values.scaleBarUnit = QStringLiteral("\u00b5m");
    const QVariantMap map = ViewOptions::toVariantMap(values);
    QCOMPARE(map.value("colorMap").toString(), QStringLiteral("cividis-reversed"));
    QCOMPARE(ViewOptions::fromVariantMap(map), values);
}

// Each key is read and checked on its own. An unknown map falls back to the default but keeps the
// range, and upside-down percentiles fall back while the map stays. Wrongly typed values are
// ignored, and an empty map gives the defaults.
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

// scaleBar must be a boolean and the unit a text of at most 16 characters without control
// characters. Otherwise each key falls back to off or to an empty unit on its own; 17 'u's is one
// too many.
void tst_ViewOptions::scaleBarSettings_data()
{
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<bool>("scaleBar");
    QTest::addColumn<QString>("unit");
    QTest::newRow("kept before the scale bar: off") << QVariantMap{{"colorMap", "magma"}} << false << QString();
    QTest::newRow("on, unit from the names") << QVariantMap{{"scaleBar", true}} << true << QString();
    QTest::newRow("on with a unit") << QVariantMap{{"scaleBar", true}, {"scaleBarUnit", "mm"}} << true << "mm";
    QTest::newRow("not a boolean") << QVariantMap{{"scaleBar", "yes"}, {"scaleBarUnit", "mm"}} << false << "mm";
    QTest::newRow("over-long unit") << QVariantMap{{"scaleBar", true}, {"scaleBarUnit", QString(17, 'u')}} << true
                                    << QString();
    QTest::newRow("control character") << QVariantMap{{"scaleBar", true}, {"scaleBarUnit", "u\u0007m"}} << true
                                       << QString();
    QTest::newRow("unit not a text") << QVariantMap{{"scaleBarUnit", QVariantList{"mm"}}} << false << QString();
}

// Whatever fromVariantMap yields from any of these maps must pass check().
void tst_ViewOptions::scaleBarSettings()
{
    QFETCH(QVariantMap, map);
    const Values values = ViewOptions::fromVariantMap(map);
    QTEST(values.scaleBar, "scaleBar");
    QTEST(values.scaleBarUnit, "unit");
    QVERIFY(ViewOptions::check(values).isEmpty());
}

void tst_ViewOptions::equalScaleChoiceOfOlderSettings()
{
    // Kept before the host chose equal scale by the columns, when it was off unless switched on:
    // "on" was the user's choice, "off" nobody's.
    QVERIFY(ViewOptions::fromVariantMap({{"equalScale", true}}).equalScaleChosen);
    QVERIFY(!ViewOptions::fromVariantMap({{"equalScale", false}}).equalScaleChosen);
    // A choice of "off" kept since is a choice.
    const Values off = ViewOptions::fromVariantMap({{"equalScale", false}, {"equalScaleChosen", true}});
    QVERIFY(!off.equalScale && off.equalScaleChosen);

    // check names the 16-character limit. setValues refuses a longer unit and one holding a
    // newline, and the options keep their defaults.
    ViewOptions options;
    Values values;
    values.scaleBarUnit = QString(17, 'u');
    QVERIFY(ViewOptions::check(values).contains(QLatin1String("16")));
    QVERIFY(!options.setValues(values));
    values.scaleBarUnit = QStringLiteral("u\nm");
    QVERIFY(!options.setValues(values));
    QCOMPARE(options.values(), Values());
}

// Without a unit of its own, scaleBarUnitFor takes one from the column names only when both carry
// it ("x_um" and "y_um" give µm, a mismatch gives none). A known user unit such as "um" is printed
// as µm, and an unknown one such as "mil" is used as typed.
void tst_ViewOptions::scaleBarUnitOfTheColumns()
{
    Values values;
    QCOMPARE(values.scaleBarUnitFor("x_um", "y_um"), QStringLiteral("\u00b5m"));
    QCOMPARE(values.scaleBarUnitFor("x_um", "y"), QString());
    // The user's unit wins over the names, printed as a known length is.
    values.scaleBarUnit = QStringLiteral("um");
    QCOMPARE(values.scaleBarUnitFor("x", "y"), QStringLiteral("\u00b5m"));
    values.scaleBarUnit = QStringLiteral("mil");
    QCOMPARE(values.scaleBarUnitFor("x_mm", "y_mm"), QStringLiteral("mil"));
}

// Runs the slots under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(tst_ViewOptions)
#include "tst_ViewOptions.moc"
