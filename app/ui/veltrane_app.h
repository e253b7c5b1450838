#pragma once
// The studio's entry point: the application with its title, theme and locale, and the one window.
class QApplication;

namespace veltrane {

// Title, locale and theme; shared by the program and the tests that build the real window.
void configureApplication(QApplication& app);

// Runs the studio until its window closes; returns the process status.
int runStudio(int argc, char** argv);

} // namespace veltrane
