#pragma once

#include "data/ViewOptions.h"
#include "host/analysis/Band.h"
#include "host/session/SettingsFile.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// The host's command line: the window's optional dataset, or the headless render job and its
// settings. Parsing never exits the process: the caller prints `error` or the help text.
struct HostOptions
{
    // Process exit codes of the render job.
    enum ExitCode {
        Written = 0,
        PluginProblem = 1,
        DatasetProblem = 2,
        MapProblem = 3,
        WriteProblem = 4,
        UsageProblem = 64, // a bad option or settings file (sysexits' EX_USAGE)
    };

    QString dataset;
    QString pluginPath;
    bool summary = false; // print the toolkit and dataset summary and quit

    QString renderFile; // non-empty: render headless into this file
    // Settings given on the command line; a null string means "not given".
    QString xColumn;
    QString yColumn;
    QString colorColumn;
    QString title;
    bool smooth = false;
    double xScale = 0.0; // 0: not given
    double yScale = 0.0;
    QSize size{800, 600}; // the chart's size in the rendered file
    // Below this the chart cannot show its axes, the map and a colour bar legend together (the
    // bar alone is 150 pixels high under the title).
    static QSize smallestSize() { return QSize(320, 280); }
    // The picture's resolution: 0 leaves the chart's export as it is (the screen's pixels, an A4
    // PDF page). N: `size` is the picture at 96 dpi, a bitmap gets N/96 as many pixels each way
    // with everything drawn larger and N dpi written into the file, a PDF page the picture's
    // physical size; SVG files are unchanged (their pixels are the 96 dpi ones).
    int dpi = 0;
    static constexpr int smallestDpi = 30;
    static constexpr int largestDpi = 2400;
    // The most pixels a bitmap may get from --size and --dpi together (a gigabyte of image).
    static constexpr qint64 largestPicturePixels = 256 * 1024 * 1024;
    static constexpr int largestPictureSide = 32000;
    bool transparent = false; // leave the background out of the picture
    QString settingsFile;
    bool force = false;
    bool verbose = false;
    bool gridAuto = false;
    // Colour by a band of the spectra: the band's column is computed and becomes the colour
    // column (of the rendered map, or of the window's first map of the dataset).
    std::optional<Band> band;
    // The view options given on the command line (--colormap, --range, --equal-scale,
    // --scale-bar...), over the defaults; the
    // window puts them over its kept ones.
    ViewOptions::Values view;
    bool colorMapGiven = false;
    bool rangeGiven = false;
    bool equalScaleGiven = false; // --equal-scale or --no-equal-scale
    bool scaleBarGiven = false;   // --scale-bar, or --scale-bar-unit
    bool scaleBarUnitGiven = false;
    QString screenshotFile; // the window's picture after each spectrum shown, for documentation

    bool helpRequested = false;
    bool versionRequested = false;
    QString error; // non-empty when the command line is not usable

    bool rendering() const { return !renderFile.isEmpty(); }
    // The render command writes the map's cells as CSV (x, y, value) instead of a picture.
    bool renderingMapData() const { return renderFile.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive); }
    // The node settings given on the command line, as property names and values.
    SettingsFile::Values nodeValues() const;

    // `arguments` includes the program name first, as QCoreApplication::arguments() does.
    static HostOptions parse(const QStringList& arguments, const QString& defaultPluginPath);
    static QString helpText(const QString& defaultPluginPath);
};
