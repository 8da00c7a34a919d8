/*
 * Starts the host binary with the given arguments in the caller's environment, minus the variables
 * that name a display or a Qt platform, and waits up to the deadline. A timeout kills the process
 * and returns exitCode -1 with empty out and err; a crash gives -2.
 */
#include "tests/support/HostRun.h"

#include "tests/support/TestPaths.h"

#include <QProcess>
#include <QProcessEnvironment>

HostRun HostRun::run(const QStringList& arguments, int deadlineMs)
{
    QProcess host;
    // The render command needs no display, whatever the environment offers.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A platform forced by the caller's environment would otherwise reach the host too.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    host.setProcessEnvironment(environment);
    host.start(TestPaths::hostBinary(), arguments);
    HostRun result;
    if (!host.waitForFinished(deadlineMs)) {
        host.kill();
        // Waits for the killed process to end before the QProcess object goes away.
        host.waitForFinished();
        return result;
    }
    // After a crash exitCode() carries no meaning, so -2 stands in for it.
    result.exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -2;
    result.out = QString::fromUtf8(host.readAllStandardOutput());
    result.err = QString::fromUtf8(host.readAllStandardError());
    return result;
}
