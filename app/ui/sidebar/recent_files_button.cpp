#include "sidebar/recent_files_button.h"

#include "main_screen_state.h"
#include "platform/files/native_path.h"

#include <QFileInfo>
#include <QMenu>

namespace veltrane {
namespace {
constexpr int kRecentLabelWidth = 420;
} // namespace

RecentFilesButton::RecentFilesButton(MainScreenState& state, QWidget* parent)
    : QPushButton(QStringLiteral("Recent files \u25BE"), parent)
    , state_(state) {
    setObjectName(QStringLiteral("RecentFiles"));
    setProperty("variant", QStringLiteral("text"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Open one of the last images you opened"));
    // The ▾ in the text stands for the menu indicator.
    setStyleSheet(QStringLiteral("QPushButton::menu-indicator { width: 0; image: none; }"));
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("RecentFilesMenu"));
    menu->setToolTipsVisible(true);
    // Filled as it opens: files deleted or moved since are left out and forgotten.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fill(menu); });
    setMenu(menu);
}

void RecentFilesButton::fill(QMenu* menu) {
    menu->clear();
    const QStringList files = state_.recentFiles();
    for (int i = 0; i < files.size(); ++i) {
        // Long names keep their start and their extension.
        QString label = menu->fontMetrics().elidedText(displayName(QFileInfo(files[i]).fileName()),
                                                       Qt::ElideMiddle, kRecentLabelWidth);
        label.replace(u'&', QStringLiteral("&&"));
        QAction* open = menu->addAction(QStringLiteral("&%1  %2").arg(i + 1).arg(label));
        open->setToolTip(displayName(files[i]));
        open->setData(files[i]);
        connect(open, &QAction::triggered, this,
                [this, path = files[i]] { state_.loadFile(path); });
    }
    if (files.isEmpty())
        menu->addAction(QStringLiteral("No recent files"))->setEnabled(false);
    menu->addSeparator();
    QAction* clear = menu->addAction(QStringLiteral("Clear recent files"));
    clear->setEnabled(!files.isEmpty());
    connect(clear, &QAction::triggered, this, [this] { state_.clearRecentFiles(); });
}

} // namespace veltrane
