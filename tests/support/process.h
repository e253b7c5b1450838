#pragma once
// Starting a program as a user's shell would, with no display: for suites that test whole programs.
#include <QProcess>
#include <QStringList>

namespace veltrane::test {

struct ProcessOutcome {
    int status = -1; // -1: did not finish within the minute, or crashed
    QString out, err;
};

inline ProcessOutcome runProcess(const QString& program, const QStringList& arguments,
                                 const QString& workDir = {}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY", "LD_LIBRARY_PATH"})
        env.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    process.start(program, arguments);
    ProcessOutcome o;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return o;
    o.status = process.exitCode();
    o.out = QString::fromUtf8(process.readAllStandardOutput());
    o.err = QString::fromUtf8(process.readAllStandardError());
    return o;
}

} // namespace veltrane::test
