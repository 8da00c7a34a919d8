// The host's command line: the render job's options and their validation, and the node
// settings they become.

#include "host/session/HostOptions.h"

#include <QTest>

// Runs HostOptions::parse on argument lists and checks the fields it fills, the error text it
// reports, and the node settings that nodeValues derives from the options. The parse helper puts a
// program name in front of each list, because a command line starts with one, and passes a fixed
// plugin path that renderOptions later finds in pluginPath. Errors are compared in full in errors
// and by their opening text in badViewOptions, so changing a message means changing these rows.
// View options and flags such as force and verbose stay in their own fields and never appear in
// nodeValues.
class tst_HostOptions : public QObject
{
    Q_OBJECT
private:
    // The list is taken by value, so the program name can be prepended without changing the
    // caller's list.
    static HostOptions parse(QStringList arguments)
    {
        arguments.prepend(QStringLiteral("mapping-host"));
        return HostOptions::parse(arguments, QStringLiteral("/plugins"));
    }

private slots:
    void renderOptions()
    {
        // All render options are given together. The dataset comes last here, but errors_data also
        // places it before an option.
        const HostOptions o = parse({"--render", "out.svg",   "--x",       "x_um",     "--y",      "y_um",
                                     "--color",  "class",     "--title",   "Sample 4", "--smooth", "--x-scale",
                                     "2.5",      "--y-scale", "0.5",       "--size",   "640x480",  "--settings",
                                     "s.json",   "--force",   "--verbose", "--grid",   "auto",     "data.csv"});
        QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        QVERIFY(o.rendering());
        QCOMPARE(o.renderFile, QStringLiteral("out.svg"));
        QCOMPARE(o.dataset, QStringLiteral("data.csv"));
        QCOMPARE(o.pluginPath, QStringLiteral("/plugins"));
        QCOMPARE(o.size, QSize(640, 480));
        QCOMPARE(o.settingsFile, QStringLiteral("s.json"));
        QVERIFY(o.force && o.verbose && o.gridAuto && o.smooth);

        // Only options that become node settings appear, under the node's keys: --color becomes
        // zAxis, and the bare flag --smooth becomes the text "true". Size, settings file, force,
        // verbose and grid stay out.
        const SettingsFile::Values expected{{"title", "Sample 4"}, {"xAxis", "x_um"}, {"yAxis", "y_um"},
                                            {"zAxis", "class"},    {"xScale", "2.5"}, {"yScale", "0.5"},
                                            {"smooth", "true"}};
        QCOMPARE(o.nodeValues(), expected);
    }

    void pictureOptions()
    {
        // A .png target makes a picture, not map data. A render file ending in .csv, as tested
        // below, writes map data instead.
        const HostOptions o = parse({"--render", "o.png", "--dpi", "300", "--transparent", "a.csv"});
        QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        QCOMPARE(o.dpi, 300);
        QVERIFY(o.transparent && !o.renderingMapData());
        // Vector files take any size at any resolution: the bitmap limit does not apply.
        QVERIFY(parse({"--render", "o.svg", "--size", "20000x20000", "--dpi", "2400", "a.csv"}).error.isEmpty());
        QVERIFY(parse({"--render", "cells.csv", "a.csv"}).renderingMapData());
        const HostOptions plain = parse({"--render", "o.png", "a.csv"});
        // Without --dpi the value stays 0, and transparency stays off.
        QVERIFY(plain.dpi == 0 && !plain.transparent);
    }

    void defaults()
    {
        const HostOptions o = parse({"data.csv"});
        QVERIFY(o.error.isEmpty());
        QVERIFY(!o.rendering());
        // The default size is 800x600 when --size is not given.
        QCOMPARE(o.size, QSize(800, 600));
        QVERIFY(!o.gridAuto && !o.force);
        // Nothing given: the node keeps its own (or its restored) settings.
        QVERIFY(o.nodeValues().isEmpty());
        // An empty title given on purpose is a setting too.
        QCOMPARE(parse({"--title", "", "data.csv"}).nodeValues(), (SettingsFile::Values{{"title", ""}}));
        // A list holding only the program name is no error, because a dataset is needed only for
        // --render.
        QVERIFY(parse({}).error.isEmpty());
    }

    void viewOptions()
    {
        // "inferno-reversed" is split into the map name and the reversed flag, and "p2,p98"
        // selects percentile mode with 98 as the upper bound.
        const HostOptions o = parse({"--colormap", "inferno-reversed", "--range", "p2,p98", "data.csv"});
        QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        QVERIFY(o.colorMapGiven && o.rangeGiven);
        QCOMPARE(o.view.colorMap, QStringLiteral("inferno"));
        QVERIFY(o.view.reversed);
        QCOMPARE(int(o.view.rangeMode), int(ViewOptions::Percentiles));
        QCOMPARE(o.view.rangeHigh, 98.0);
        // The view options are no node settings.
        QVERIFY(o.nodeValues().isEmpty());
        const HostOptions stretched = parse({"--no-equal-scale", "data.csv"});
        QVERIFY(stretched.equalScaleGiven && !stretched.view.equalScale);
        // Given on the command line, equal scale is a choice the columns do not overturn.
        QVERIFY(stretched.view.equalScaleChosen);
        QVERIFY(parse({"--equal-scale", "data.csv"}).view.equalScale);
        const HostOptions plain = parse({"data.csv"});
        QVERIFY(!plain.colorMapGiven && !plain.rangeGiven && !plain.equalScaleGiven && !plain.scaleBarGiven);
        QCOMPARE(plain.view, ViewOptions::Values());

        // --scale-bar alone turns the bar on and leaves the unit empty.
        const HostOptions bar = parse({"--scale-bar", "data.csv"});
        QVERIFY(bar.scaleBarGiven && bar.view.scaleBar && !bar.scaleBarUnitGiven);
        QCOMPARE(bar.view.scaleBarUnit, QString());
        // A unit asks for the bar too.
        const HostOptions unit = parse({"--scale-bar-unit", " mm ", "data.csv"});
        QVERIFY(unit.scaleBarGiven && unit.view.scaleBar && unit.scaleBarUnitGiven);
        // The surrounding spaces of " mm " are trimmed.
        QCOMPARE(unit.view.scaleBarUnit, QStringLiteral("mm"));
    }

    void badViewOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("start");
        // Only the fixed opening of each message is checked, not the list of maps or limits that
        // follows it.
        QTest::newRow("unknown map") << QStringList{"--colormap", "jet", "a.csv"}
                                     << "--colormap: unknown colour map \"jet\" (choose one of blue-green-red, viridis";
        QTest::newRow("percent beyond 100")
            << QStringList{"--range", "p1,p120", "a.csv"} << "--range: bad range \"p1,p120\": percentiles must satisfy";
        QTest::newRow("empty manual range") << QStringList{"--range", "4:4", "a.csv"}
                                            << "--range: bad range \"4:4\": the range's minimum must be below";
        QTest::newRow("both scale options") << QStringList{"--equal-scale", "--no-equal-scale", "a.csv"}
                                            << "--equal-scale and --no-equal-scale exclude each other";
        // Seventeen characters is one over the 16 allowed.
        QTest::newRow("unit of 17 characters") << QStringList{"--scale-bar-unit", QString(17, 'u'), "a.csv"}
                                               << "--scale-bar-unit: a unit has at most 16 characters";
        QTest::newRow("unit with a control character") << QStringList{"--scale-bar-unit", "u\tm", "a.csv"}
                                                       << "--scale-bar-unit: a unit holds no control characters";
        // A unit of spaces is blank after trimming, so it gets the "needs a unit" message instead
        // of a length or character error.
        QTest::newRow("blank unit") << QStringList{"--scale-bar-unit", "  ", "a.csv"}
                                    << "--scale-bar-unit needs a unit, such as um or mm";
        QTest::newRow("not a range") << QStringList{"--range", "wide", "a.csv"}
                                     << "--range: bad range \"wide\": use full, pLO,pHI or MIN:MAX";
    }

    void badViewOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, start);
        const QString error = parse(arguments).error;
        QVERIFY2(error.startsWith(start), qPrintable(error));
    }

    void errors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        // When --render is the last argument it has no value, which gives the parser's own
        // message. When --render has a file but there is no dataset, the dataset check fails
        // instead.
        QTest::newRow("render without dataset") << QStringList{"--render", "out.png"} << "--render needs a dataset";
        QTest::newRow("render without file")
            << QStringList{"data.csv", "--render"} << "Missing value after '--render'.";
        QTest::newRow("two datasets") << QStringList{"a.csv", "b.csv"} << "one dataset at a time, not 2: a.csv b.csv";
        QTest::newRow("unknown option") << QStringList{"--colour", "x", "a.csv"} << "Unknown option 'colour'.";
        QTest::newRow("size without height")
            << QStringList{"--size", "800", "a.csv"}
            << "--size needs WIDTHxHEIGHT in pixels, 320x280 (the smallest that shows axes, map and legend) to "
               "20000x20000, not '800'";
        QTest::newRow("size too small") << QStringList{"--size", "16x16", "a.csv"}
                                        << "--size needs WIDTHxHEIGHT in pixels, 320x280 (the smallest that shows "
                                           "axes, map and legend) to 20000x20000, not '16x16'";
        // Sizes run from 320x280 to 20000x20000. A width of 319 is one pixel short and fails even
        // though its height of 600 is in range.
        QTest::newRow("size just too narrow")
            << QStringList{"--size", "319x600", "a.csv"}
            << "--size needs WIDTHxHEIGHT in pixels, 320x280 (the smallest that shows axes, map and legend) to "
               "20000x20000, not '319x600'";
        // Scales must be numbers from 0.0001 to 1000. Zero, text, 5000 and nan all get the same
        // message with the given text quoted.
        QTest::newRow("zero scale") << QStringList{"--x-scale", "0", "a.csv"}
                                    << "--x-scale needs a number from 0.0001 to 1000, not '0'";
        QTest::newRow("text scale") << QStringList{"--y-scale", "big", "a.csv"}
                                    << "--y-scale needs a number from 0.0001 to 1000, not 'big'";
        QTest::newRow("scale beyond the form's range")
            << QStringList{"--x-scale", "5000", "a.csv"} << "--x-scale needs a number from 0.0001 to 1000, not '5000'";
        QTest::newRow("nan scale") << QStringList{"--y-scale", "nan", "a.csv"}
                                   << "--y-scale needs a number from 0.0001 to 1000, not 'nan'";
        QTest::newRow("grid mode") << QStringList{"--grid", "yes", "a.csv"}
                                   << "--grid takes 'auto' or 'none', not 'yes'";
        // The dpi must be a whole number from 30 to 2400. Values just outside, fractions and
        // negatives fail alike.
        const QString dpiRange = QStringLiteral(
            "--dpi needs a whole number of dots per inch from 30 to 2400, not '%1'");
        QTest::newRow("dpi below the range")
            << QStringList{"--render", "o.png", "--dpi", "29", "a.csv"} << dpiRange.arg("29");
        QTest::newRow("dpi beyond the range")
            << QStringList{"--render", "o.png", "--dpi", "2401", "a.csv"} << dpiRange.arg("2401");
        QTest::newRow("dpi not whole") << QStringList{"--render", "o.png", "--dpi", "300.5", "a.csv"}
                                       << dpiRange.arg("300.5");
        QTest::newRow("dpi negative") << QStringList{"--render", "o.png", "--dpi", "-300", "a.csv"}
                                      << dpiRange.arg("-300");
        // --dpi without --render is refused even with a valid value.
        QTest::newRow("dpi in the window")
            << QStringList{"--dpi", "300", "a.csv"} << "--dpi and --transparent work with --render only";
        // A render file ending in .CSV, in capitals, is still map data, so the extension test
        // ignores case.
        QTest::newRow("transparent map data") << QStringList{"--render", "cells.CSV", "--transparent", "a.csv"}
                                              << "--dpi and --transparent make pictures, not the map data of cells.CSV";
        QTest::newRow("transparent JPEG")
            << QStringList{"--render", "o.jpg", "--transparent", "a.csv"}
            << "--transparent needs a file that keeps transparency (.png, .tif, .webp, .svg or .pdf), not 'o.jpg'";
        // 20000 pixels at 300 dpi comes to 62500 a side, over the bitmap limits of 32000 a side
        // and 268 million in all. The same size as an .svg passes in pictureOptions.
        QTest::newRow("a bitmap too large for memory")
            << QStringList{"--render", "o.png", "--size", "20000x20000", "--dpi", "300", "a.csv"}
            << "--size 20000x20000 at --dpi 300 makes a picture of 62500x62500 pixels; at most 32000 pixels a side "
               "and 268 million in all";
    }

    void errors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        // The whole message must match, word for word.
        QCOMPARE(parse(arguments).error, error);
    }

    void bandInTheWindow()
    {
        // The window takes a band as the render command does, with the same checks.
        const HostOptions o = parse({"--band", "1100:1000:peak", "data.csv"});
        QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        QVERIFY(!o.rendering() && o.band);
        // The band is given high bound first, yet the column name puts the lower bound first,
        // followed by the label: 1000-1100 peak.
        QCOMPARE(o.band->columnName(), QStringLiteral("1000-1100 peak"));
        // --band picks the colour column, so giving --color as well is an error.
        QCOMPARE(parse({"--band", "1000:1100", "--color", "label", "data.csv"}).error,
                 QStringLiteral("--band and --color both choose the colour column: give one of them"));
        // A single number is no band.
        QVERIFY(parse({"--band", "1000", "data.csv"}).error.startsWith(QLatin1String("--band: a band is LO:HI")));
    }
};

QTEST_GUILESS_MAIN(tst_HostOptions)
#include "tst_HostOptions.moc"
