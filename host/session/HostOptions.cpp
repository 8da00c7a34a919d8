/*
 * Turns the host's command line into a HostOptions value. A local Parser owns one
 * QCommandLineParser and all of its options. HostOptions::parse copies the plain values into the
 * struct, then checks each option that needs it and returns at the first problem with `error` set.
 * Checks that tie options together (render file, dataset, dpi, transparency, band against colour)
 * run last, because they need renderFile, dataset and dpi already read. helpText builds the same
 * Parser again, and nodeValues hands back the node settings that were given as key and value
 * pairs.
 */
#include "host/session/HostOptions.h"

#include "data/AxisUnit.h"
#include "data/ColorMap.h"
#include "host/session/SettingsValidator.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace {

// Members are initialised in declaration order before the constructor body runs, so the parser and
// every option already exist when the body registers them.
struct Parser
{
    // Only `plugins` is built in the initialiser list, since its default value is a path known at
    // run time; the other options have fixed texts.
    explicit Parser(const QString& defaultPluginPath)
        : plugins({QStringLiteral("p"), QStringLiteral("plugins")}, QStringLiteral("Plug-in file or folder."),
                  QStringLiteral("path"), defaultPluginPath)
    {
        parser.setApplicationDescription(
            QStringLiteral("Maps a spectral dataset (CSV) with the mapping plug-in: opens a window, or with --render\n"
                           "writes the map to a PNG, SVG or PDF file without a display.\n"
                           "Exit codes of --render: 0 written, 1 plug-in problem, 2 dataset problem, 3 the map could\n"
                           "not be made, 4 the file could not be written, 64 bad options."));
        // With long-option mode a single dash takes a whole word, so -render reads as --render
        // instead of a cluster of one-letter options.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        // The help and version options are made by the parser itself rather than held as members,
        // so parse looks them up by name.
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(plugins);
        parser.addOption(summary);
        parser.addOption(render);
        parser.addOption(x);
        parser.addOption(y);
        parser.addOption(color);
        parser.addOption(title);
        parser.addOption(smooth);
        parser.addOption(xScale);
        parser.addOption(yScale);
        parser.addOption(size);
        parser.addOption(dpi);
        parser.addOption(transparent);
        parser.addOption(settings);
        parser.addOption(force);
        parser.addOption(verbose);
        parser.addOption(grid);
        parser.addOption(band);
        parser.addOption(colorMap);
        parser.addOption(range);
        parser.addOption(equalScale);
        parser.addOption(noEqualScale);
        parser.addOption(scaleBar);
        parser.addOption(scaleBarUnit);
        parser.addOption(screenshot);
        // The third argument is the syntax shown in the usage line; parse accepts at most one
        // positional argument.
        parser.addPositionalArgument(QStringLiteral("dataset"), QStringLiteral("Delimited text file (CSV) to map."),
                                     QStringLiteral("[dataset]"));
    }

    QCommandLineParser parser;
    QCommandLineOption plugins;
    QCommandLineOption summary{QStringLiteral("summary"),
                               QStringLiteral("Print the plug-in's node types and the dataset's shape, then quit.")};
    QCommandLineOption render{
        QStringLiteral("render"),
        QStringLiteral("Render the map headless into OUT (.png and other image suffixes, .svg, .pdf), or write its\n"
                       "cells into OUT.csv as x,y,value (x and y as the axes show them)."),
        QStringLiteral("OUT")};
    QCommandLineOption x{QStringLiteral("x"), QStringLiteral("Metadata column of the X values."),
                         QStringLiteral("COL")};
    QCommandLineOption y{QStringLiteral("y"), QStringLiteral("Metadata column of the Y values."),
                         QStringLiteral("COL")};
    QCommandLineOption color{QStringLiteral("color"), QStringLiteral("Metadata column that colours the cells."),
                             QStringLiteral("COL")};
    QCommandLineOption title{QStringLiteral("title"), QStringLiteral("Chart title."), QStringLiteral("TEXT")};
    QCommandLineOption smooth{QStringLiteral("smooth"), QStringLiteral("Draw the raster with bilinear interpolation.")};
    QCommandLineOption xScale{QStringLiteral("x-scale"), QStringLiteral("X scale factor of the raster."),
                              QStringLiteral("F")};
    QCommandLineOption yScale{QStringLiteral("y-scale"), QStringLiteral("Y scale factor of the raster."),
                              QStringLiteral("F")};
    QCommandLineOption size{QStringLiteral("size"),
                            QStringLiteral("Size of the chart in pixels (default 800x600, at least 320x280)."),
                            QStringLiteral("WxH")};
    QCommandLineOption dpi{
        QStringLiteral("dpi"),
        QStringLiteral("Resolution of the picture, 30 to 2400: --size is then the picture at 96 dpi, a bitmap gets\n"
                       "N/96 times the pixels each way (text and lines grow with them) and records N dpi, a PDF\n"
                       "page takes the picture's size. SVG files are not changed."),
        QStringLiteral("N")};
    QCommandLineOption transparent{QStringLiteral("transparent"),
                                   QStringLiteral("Leave the white background out: a PNG or SVG is transparent where "
                                                  "the chart draws nothing.")};
    QCommandLineOption settings{QStringLiteral("settings"),
                                QStringLiteral("Node settings saved by the window (File > Save settings)."),
                                QStringLiteral("FILE.json")};
    QCommandLineOption force{QStringLiteral("force"),
                             QStringLiteral("Compute even when the node asks for confirmation (same X and Y, "
                                            "non-integral coordinates, very many rows).")};
    QCommandLineOption verbose{QStringLiteral("verbose"),
                               QStringLiteral("Print the time spent loading, mapping and writing.")};
    QCommandLineOption band{
        QStringLiteral("band"),
        QStringLiteral("Colour by a band of the spectra: LO:HI in wavenumbers, then optionally :integral (the area\n"
                       "above a straight baseline through the band's ends, the default), :peak (the height above\n"
                       "that baseline) or :max-position (where that height is largest). The window colours the\n"
                       "first map of the dataset by it."),
        QStringLiteral("LO:HI[:METHOD]")};
    QCommandLineOption grid{
        QStringLiteral("grid"),
        QStringLiteral("'auto': derive integer index columns from floating-point X and Y positions."),
        QStringLiteral("MODE")};
    // The help lists the names from ColorMap::names() at construction, so the text follows that
    // list.
    QCommandLineOption colorMap{
        QStringLiteral("colormap"),
        QStringLiteral("Colour map of numeric colour columns: %1; NAME-reversed turns it round.")
            .arg(ColorMap::names().join(QStringLiteral(", "))),
        QStringLiteral("NAME")};
    QCommandLineOption range{QStringLiteral("range"),
                             QStringLiteral("Values the colour map spans: full (the data's range), pLO,pHI "
                                            "(percentiles, e.g. p1,p99) or MIN:MAX."),
                             QStringLiteral("RANGE")};
    QCommandLineOption equalScale{QStringLiteral("equal-scale"),
                                  QStringLiteral("One unit as long on X as on Y: square cells. The default when X "
                                                 "and Y share a unit\nby their names or both hold whole numbers.")};
    QCommandLineOption noEqualScale{QStringLiteral("no-equal-scale"),
                                    QStringLiteral("Let the cells stretch to fill the chart.")};
    QCommandLineOption scaleBar{QStringLiteral("scale-bar"),
                                QStringLiteral("A scale bar in the map's lower right corner, when X and Y share a "
                                               "unit by their names\n(x_um and y_um, \"X (mm)\" and \"Y (mm)\"...).")};
    QCommandLineOption scaleBarUnit{
        QStringLiteral("scale-bar-unit"),
        QStringLiteral("The scale bar's unit, whatever the column names say (implies --scale-bar)."),
        QStringLiteral("TEXT")};
    QCommandLineOption screenshot{QStringLiteral("screenshot"),
                                  QStringLiteral("Window only: save a picture of the window into FILE (PNG) each "
                                                 "time the spectrum panel shows a spectrum."),
                                  QStringLiteral("FILE")};
};

// The same rule as for a stored scale: the form's range.
double scaleNumber(const QString& text, bool* ok)
{
    // A NaN from SettingsValidator::scale marks text it refuses; any other value is returned as
    // the scale.
    const double value = SettingsValidator::scale(text);
    *ok = !std::isnan(value);
    return value;
}

// The message takes its bounds from the validator's own constants, so the text and the check share
// the same limits.
QString scaleError(const char* option, const QString& text)
{
    return QStringLiteral("%1 needs a number from %2 to %3, not '%4'")
        .arg(QLatin1String(option))
        .arg(SettingsValidator::minimumScale)
        .arg(SettingsValidator::maximumScale)
        .arg(text);
}

} // namespace

HostOptions HostOptions::parse(const QStringList& arguments, const QString& defaultPluginPath)
{
    HostOptions options;
    Parser p(defaultPluginPath);
    // parse, unlike process, neither prints nor exits; on an unknown option or a missing value
    // only `error` is set and every other field keeps its default.
    if (!p.parser.parse(arguments)) {
        options.error = p.parser.errorText();
        return options;
    }
    options.helpRequested = p.parser.isSet(QStringLiteral("help"));
    options.versionRequested = p.parser.isSet(QStringLiteral("version"));
    // value() gives the option's default, the path passed in, when -p is absent.
    options.pluginPath = p.parser.value(p.plugins);
    options.summary = p.parser.isSet(p.summary);
    options.renderFile = p.parser.value(p.render);
    // These four are set only when given, so they stay null strings, which nodeValues reads as
    // "not given".
    if (p.parser.isSet(p.x))
        options.xColumn = p.parser.value(p.x);
    if (p.parser.isSet(p.y))
        options.yColumn = p.parser.value(p.y);
    if (p.parser.isSet(p.color))
        options.colorColumn = p.parser.value(p.color);
    if (p.parser.isSet(p.title))
        options.title = p.parser.value(p.title);
    options.smooth = p.parser.isSet(p.smooth);
    options.force = p.parser.isSet(p.force);
    options.verbose = p.parser.isSet(p.verbose);
    options.settingsFile = p.parser.value(p.settings);
    options.screenshotFile = p.parser.value(p.screenshot);

    // Stores the message and returns a copy of options as it stands; every check below returns
    // through it, so the caller sees only the first problem.
    const auto fail = [&options](const QString& error) {
        options.error = error;
        return options;
    };
    // Both scale reads share `ok`, and each read sets it afresh.
    bool ok = true;
    if (p.parser.isSet(p.xScale)) {
        options.xScale = scaleNumber(p.parser.value(p.xScale), &ok);
        if (!ok)
            return fail(scaleError("--x-scale", p.parser.value(p.xScale)));
    }
    if (p.parser.isSet(p.yScale)) {
        options.yScale = scaleNumber(p.parser.value(p.yScale), &ok);
        if (!ok)
            return fail(scaleError("--y-scale", p.parser.value(p.yScale)));
    }
    if (p.parser.isSet(p.size)) {
        // One to five digits a side keep toInt in range. Text that does not match gives 0x0, which
        // fails the check below with the same message; "1024X768" passes, "800x" does not.
        static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
        const QRegularExpressionMatch match = pattern.match(p.parser.value(p.size));
        const int w = match.hasMatch() ? match.captured(1).toInt() : 0;
        const int h = match.hasMatch() ? match.captured(2).toInt() : 0;
        const QSize smallest = HostOptions::smallestSize();
        const QString wanted = QStringLiteral("--size needs WIDTHxHEIGHT in pixels, %1x%2 (the smallest that shows "
                                              "axes, map and legend) to 20000x20000, not '%3'")
                                   .arg(smallest.width())
                                   .arg(smallest.height())
                                   .arg(p.parser.value(p.size));
        // The bounds are inclusive: 320x280 and 20000x20000 are both accepted.
        if (w < smallest.width() || h < smallest.height() || w > 20000 || h > 20000)
            return fail(wanted);
        options.size = QSize(w, h);
    }
    options.transparent = p.parser.isSet(p.transparent);
    if (p.parser.isSet(p.dpi)) {
        const QString text = p.parser.value(p.dpi);
        // At most six digits keep toInt in range; signs, spaces or empty text give 0, which falls
        // below smallestDpi, so every bad form gets one message.
        static const QRegularExpression digits(QStringLiteral("^\\d{1,6}$"));
        const int dpi = digits.match(text).hasMatch() ? text.toInt() : 0;
        if (dpi < HostOptions::smallestDpi || dpi > HostOptions::largestDpi)
            return fail(QStringLiteral("--dpi needs a whole number of dots per inch from %1 to %2, not '%3'")
                            .arg(HostOptions::smallestDpi)
                            .arg(HostOptions::largestDpi)
                            .arg(text));
        // A dpi that was given is never 0 after this check, so dpi > 0 below means "--dpi given".
        options.dpi = dpi;
    }
    if (p.parser.isSet(p.colorMap)) {
        // parseColorMap writes into options.view and returns a non-empty text when it refuses;
        // colorMapGiven records that the value came from the command line.
        const QString problem = ViewOptions::parseColorMap(p.parser.value(p.colorMap), options.view);
        if (!problem.isEmpty())
            return fail(QStringLiteral("--colormap: %1").arg(problem));
        options.colorMapGiven = true;
    }
    if (p.parser.isSet(p.range)) {
        const QString problem = ViewOptions::parseRange(p.parser.value(p.range), options.view);
        if (!problem.isEmpty())
            return fail(QStringLiteral("--range: %1").arg(problem));
        options.rangeGiven = true;
    }
    // The two flags together are refused before either is applied; otherwise equalScale takes
    // whichever one was given.
    if (p.parser.isSet(p.equalScale) && p.parser.isSet(p.noEqualScale))
        return fail(QStringLiteral("--equal-scale and --no-equal-scale exclude each other"));
    if (p.parser.isSet(p.equalScale) || p.parser.isSet(p.noEqualScale)) {
        options.view.equalScale = p.parser.isSet(p.equalScale);
        options.view.equalScaleChosen = true;
        options.equalScaleGiven = true;
    }
    if (p.parser.isSet(p.scaleBarUnit)) {
        // The unit is trimmed first, so blank text becomes empty; AxisUnit::check runs before the
        // emptiness test, so an empty unit gets the second message only if check accepts it.
        const QString unit = p.parser.value(p.scaleBarUnit).trimmed();
        const QString problem = AxisUnit::check(unit);
        if (!problem.isEmpty())
            return fail(QStringLiteral("--scale-bar-unit: %1").arg(problem));
        if (unit.isEmpty())
            return fail(QStringLiteral("--scale-bar-unit needs a unit, such as um or mm"));
        options.view.scaleBarUnit = unit;
        options.scaleBarUnitGiven = true;
    }
    // A unit implies the bar, as the option's help says.
    if (p.parser.isSet(p.scaleBar) || options.scaleBarUnitGiven) {
        options.view.scaleBar = true;
        options.scaleBarGiven = true;
    }
    if (p.parser.isSet(p.grid)) {
        const QString mode = p.parser.value(p.grid);
        // "none" is accepted and leaves gridAuto false; any other word is refused.
        if (mode == QLatin1String("auto"))
            options.gridAuto = true;
        else if (mode != QLatin1String("none"))
            return fail(QStringLiteral("--grid takes 'auto' or 'none', not '%1'").arg(mode));
    }

    if (p.parser.isSet(p.band)) {
        QString reason;
        // Band::parse returns an empty optional and fills `reason` when the text does not parse.
        options.band = Band::parse(p.parser.value(p.band), &reason);
        if (!options.band)
            return fail(QStringLiteral("--band: %1").arg(reason));
    }

    const QStringList positional = p.parser.positionalArguments();
    // For example, "a.csv b.csv" fails with "one dataset at a time, not 2: a.csv b.csv".
    if (positional.size() > 1)
        return fail(QStringLiteral("one dataset at a time, not %1: %2")
                        .arg(positional.size())
                        .arg(positional.join(QLatin1Char(' '))));
    if (!positional.isEmpty())
        options.dataset = positional.first();
    // An empty --render value makes rendering() false, so this case has to be caught here, before
    // the checks that rely on rendering().
    if (p.parser.isSet(p.render) && options.renderFile.isEmpty())
        return fail(QStringLiteral("--render needs an output file name"));
    if (options.rendering() && options.dataset.isEmpty())
        return fail(QStringLiteral("--render needs a dataset"));
    // Runs after the dataset check; past this point, dpi or transparency always comes with a
    // render file.
    if ((options.dpi > 0 || options.transparent) && !options.rendering())
        return fail(QStringLiteral("--dpi and --transparent work with --render only"));
    if ((options.dpi > 0 || options.transparent) && options.renderingMapData())
        return fail(
            QStringLiteral("--dpi and --transparent make pictures, not the map data of %1").arg(options.renderFile));
    // The suffix is compared in lower case, so .PNG passes while .jpg is refused.
    if (options.transparent && !options.renderingMapData()) {
        static const QStringList kept{"png", "tif", "tiff", "webp", "svg", "pdf"};
        if (!kept.contains(QFileInfo(options.renderFile).suffix().toLower()))
            return fail(QStringLiteral("--transparent needs a file that keeps transparency (.png, .tif, .webp, .svg "
                                       "or .pdf), not '%1'")
                            .arg(options.renderFile));
    }
    // Only bitmaps grow with dpi; the .svg and .pdf tests ignore case. For example, 800x600 at
    // 2400 dpi gives 20000x15000, which is 300 million pixels and above 268435456, so it is
    // refused. The message shows the pixel limit as 268 million because of integer division.
    if (options.dpi > 0 && !options.renderFile.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)
        && !options.renderFile.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        // A bitmap this large would not fit in memory: refused before any work.
        const qint64 width = qRound64(options.size.width() * options.dpi / 96.0);
        // Both sides are computed in double and rounded to qint64, so their product below cannot
        // overflow.
        const qint64 height = qRound64(options.size.height() * options.dpi / 96.0);
        if (width > largestPictureSide || height > largestPictureSide || width * height > largestPicturePixels)
            return fail(QStringLiteral("--size %1x%2 at --dpi %3 makes a picture of %4x%5 pixels; at most %6 pixels "
                                       "a side and %7 million in all")
                            .arg(options.size.width())
                            .arg(options.size.height())
                            .arg(options.dpi)
                            .arg(width)
                            .arg(height)
                            .arg(largestPictureSide)
                            .arg(largestPicturePixels / 1000000));
    }
    // A colour column given on the command line is a non-null string, and it clashes with the
    // column the band would supply.
    if (options.band && !options.colorColumn.isNull())
        return fail(QStringLiteral("--band and --color both choose the colour column: give one of them"));
    return options;
}

QString HostOptions::helpText(const QString& defaultPluginPath)
{
    // A fresh Parser with the same default path makes the help describe exactly the options that
    // parse accepts.
    Parser p(defaultPluginPath);
    return p.parser.helpText();
}

SettingsFile::Values HostOptions::nodeValues() const
{
    SettingsFile::Values values;
    // Pairs are appended in call order, so they come out as title, xAxis, yAxis, zAxis, xScale,
    // yScale, smooth, each present only when given; the colour column goes under "zAxis".
    const auto given = [&values](const char* key, const QVariant& value) {
        values.append({QLatin1String(key), value});
    };
    if (!title.isNull())
        given("title", title);
    if (!xColumn.isNull())
        given("xAxis", xColumn);
    if (!yColumn.isNull())
        given("yAxis", yColumn);
    if (!colorColumn.isNull())
        given("zAxis", colorColumn);
    // Numbers travel as text with six significant digits, booleans as "true".
    if (xScale > 0.0)
        given("xScale", QString::number(xScale, 'g', 6));
    // A scale of 0 means "not given" and is left out; with six significant digits, 1.23456789 is
    // sent as "1.23457".
    if (yScale > 0.0)
        given("yScale", QString::number(yScale, 'g', 6));
    // Only "true" is ever sent, so without --smooth the node keeps its own value.
    if (smooth)
        given("smooth", QStringLiteral("true"));
    return values;
}
