#pragma once

#include <QString>
#include <QStringList>

// Runs the built host as a user runs it, without a display, and keeps what it said.
struct HostRun
{
    int exitCode = -1; // -1: did not end within the deadline (it is killed), -2: crashed
    QString out;
    QString err;

    static HostRun run(const QStringList& arguments, int deadlineMs = 120000);
};
