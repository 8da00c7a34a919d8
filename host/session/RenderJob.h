#pragma once

#include "host/session/HostOptions.h"

#include <QString>

class QTextStream;
class QWidget;

// The headless batch job: loads the plug-in, reads the dataset, drives the mapping node through
// the host contract, waits for the map and writes it through the painting surface's export.
// Runs inside a QApplication on the offscreen platform; never shows a window.
class RenderJob
{
public:
    explicit RenderJob(HostOptions options);

    // Returns the process exit code (HostOptions::ExitCode). Prints the written file's path on
    // `out`; failures are one "mapping-host: ..." line on `err`, timings too with --verbose.
    int run(QTextStream& out, QTextStream& err);

    // Lays the node's window out so that its chart surface is `size` pixels and writes the chart
    // into `fileName` (format by suffix), at `dotsPerInch` (0: the surface's own pixels) and
    // with or without its background. Returns an empty string or the reason for a failure.
    static QString exportChart(QWidget* nodeWidget, const QString& fileName, const QSize& size, int dotsPerInch = 0,
                               bool transparent = false);

private:
    HostOptions m_options;
};
