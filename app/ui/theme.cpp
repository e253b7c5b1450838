#include "theme.h"

#include "palette.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace veltrane {
namespace {

QString hex(const QColor& c) {
    return c.alpha() == 255 ? c.name(QColor::HexRgb)
                            : QStringLiteral("rgba(%1,%2,%3,%4)")
                                  .arg(c.red())
                                  .arg(c.green())
                                  .arg(c.blue())
                                  .arg(c.alpha());
}

QString styleSheet() {
    using namespace palette;
    QString s = QStringLiteral(R"(
QWidget#MainScreen { background: @background; }
QToolTip { color: @text; background: @raised; border: 1px solid @control; padding: 4px; }
QPushButton {
  background: @accent; color: @black; border: 1px solid @accent; border-radius: 7px;
  padding: 11px 14px; font-size: 12px; font-weight: 600;
}
QPushButton:hover { background: @accentLight; }
QPushButton:pressed { background: @accent; }
QPushButton:disabled { background: @control; color: @mutedText; }
QPushButton[variant="outlined"] {
  background: transparent; color: @text; border: 1px solid @control; border-radius: 7px;
  padding: 11px 12px; font-size: 12px; font-weight: 600;
}
QPushButton[variant="outlined"]:hover { background: rgba(231,233,238,0.06); }
QPushButton[variant="outlined"]:pressed { background: rgba(231,233,238,0.12); }
QPushButton[variant="outlined"]:disabled { color: @faintText; }
QPushButton[variant="text"] {
  background: transparent; color: @accentLight; border: none; padding: 8px 12px;
}
QPushButton[variant="text"]:hover { background: rgba(129,140,248,0.10); }
/* Keyboard focus: one light ring on every kind of button, the padding giving up what the ring
   takes so nothing moves; last, so it wins over each variant's own border. */
QPushButton:focus { border: 2px solid @focusRing; padding: 10px 13px; outline: none; }
QPushButton[variant="outlined"]:focus { border: 2px solid @focusRing; padding: 10px 11px; }
QPushButton[variant="text"]:focus {
  border: 2px solid @focusRing; border-radius: 7px; padding: 6px 10px;
}
QDialog { background: @raised; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar::handle:vertical { background: @control; border-radius: 4px; min-height: 24px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
)");
    const std::pair<const char*, QColor> roles[] = {
        {"@background", background}, {"@surface", surface},     {"@raised", raised},
        {"@border", border},         {"@control", control},     {"@accentLight", accentLight},
        {"@focusRing", focusRing},   {"@accent", accent},       {"@text", text},
        {"@mutedText", mutedText},   {"@faintText", faintText}, {"@black", black},
    };
    for (const auto& [name, colour] : roles)
        s.replace(QLatin1String(name), hex(colour));
    return s;
}

} // namespace

void applyTheme(QApplication& app) {
    using namespace palette;
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QPalette p;
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, surface);
    p.setColor(QPalette::AlternateBase, raised);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, raised);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, white);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, black);
    p.setColor(QPalette::ToolTipBase, raised);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, faintText);
    p.setColor(QPalette::Link, accentLight);
    p.setColor(QPalette::Mid, border);
    p.setColor(QPalette::Dark, border);
    p.setColor(QPalette::Shadow, black);
    p.setColor(QPalette::Disabled, QPalette::Text, faintText);
    p.setColor(QPalette::Disabled, QPalette::WindowText, faintText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, faintText);
    app.setPalette(p);
    app.setStyleSheet(styleSheet());
}

} // namespace veltrane
