#pragma once
// The studio's entry point: the application with its title, theme and locale, and the one window.
#include <QMargins>
#include <QRect>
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

// The window's smallest size: 960×600, or all the room a smaller screen has (a 1920×1080 screen at
// scale 2 has 960×540), its frame taken off.
inline constexpr QSize kMinimumWindowSize{960, 600};
QSize minimumWindowSize(const QRect& available, const QMargins& frame = {});

// Sizes a new window to fit its screen, or to the size and place the last run left it in, kept on
// the screen. A missing or damaged entry is ignored. The window's minimum is set to fit its screen
// and kept so when the screen's room changes or the window moves to another screen.
void placeWindow(QWidget& window, const QSettings* remembered);
void rememberWindowPlace(const QWidget& window, QSettings& remembered);

// Titles, places and shows the studio's window, as the program does.
void showStudioWindow(QWidget& window, const QSettings* remembered);

// Runs the studio until its window closes; returns the process status.
int runStudio(int argc, char** argv);

} // namespace veltrane
