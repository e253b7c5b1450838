#pragma once
// The studio's entry point: the application with its title, theme and locale, and the one window.
#include <QString>
#include <QStringList>

class QApplication;
class QSettings;
class QWidget;

namespace veltrane {

// Title, locale and theme; shared by the program and the tests that build the real window.
void configureApplication(QApplication& app);

// The file named on the command line ("veltrane FILE"), as an absolute path; a file URL is taken
// too. Empty when none is given. Options (--help, --version) are left to the parser.
QString startFileArgument(const QStringList& arguments);
// The process arguments with each one's bytes kept (see pathFromNative).
QStringList nativeArguments(int argc, char** argv);

// Sizes a new window to fit its screen, or to the size and place the last run left it in, kept on
// the screen and at least the window's minimum size. A missing or damaged entry is ignored.
void placeWindow(QWidget& window, const QSettings* remembered);
void rememberWindowPlace(const QWidget& window, QSettings& remembered);

// Runs the studio until its window closes; returns the process status.
int runStudio(int argc, char** argv);

} // namespace veltrane
