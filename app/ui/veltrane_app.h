#pragma once
// The studio's entry point: the application with its title, theme and locale, and the one window.
#include <QString>
#include <QStringList>

class QApplication;

namespace veltrane {

// Title, locale and theme; shared by the program and the tests that build the real window.
void configureApplication(QApplication& app);

// The file named on the command line ("veltrane FILE"), as an absolute path; a file URL is taken
// too. Empty when none is given. Options (--help, --version) are left to the parser.
QString startFileArgument(const QStringList& arguments);

// Runs the studio until its window closes; returns the process status.
int runStudio(int argc, char** argv);

} // namespace veltrane
