#pragma once
class QApplication;

namespace veltrane {
// The one dark theme: Fusion style, a dark palette from the roles, and the style sheet.
void applyTheme(QApplication& app);
} // namespace veltrane
