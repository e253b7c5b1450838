// Files into and out of the window beyond the dialogs: drops anywhere on the window, the
// clipboard, the recent files menu beside the Load button and the two-map export button.
#include "file_transfer.h"
#include "main_screen.h"
#include "platform/files/native_path.h"
#include "sidebar/sidebar_widgets.h"
#include "sidebar/switch_row.h"
#include "stage/drop_frame.h"
#include "stage/viewport.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>

namespace veltrane {
namespace {

constexpr int kRecentLabelWidth = 420;
const QString kEightBits = QStringLiteral("8 bits per channel");
const QString kSixteenBits = QStringLiteral("16 bits per channel");

// What the frame says while the drag is over the window.
QString dropCaption(const Transfer& t) {
    switch (t.kind) {
    case Transfer::Kind::File:
        return QStringLiteral("Drop to open %1").arg(displayName(QFileInfo(t.path).fileName()));
    case Transfer::Kind::Bytes:
    case Transfer::Kind::Image:
        return QStringLiteral("Drop to open the image");
    case Transfer::Kind::Nothing:
        break;
    }
    if (t.webAddress)
        return QStringLiteral("Web addresses are not opened");
    return QStringLiteral("Not an image Veltrane opens");
}

} // namespace

void MainScreen::buildFileTransfer() {
    setAcceptDrops(true);
    dropFrame_ = new DropFrame(stage_);
}

void MainScreen::dragEnterEvent(QDragEnterEvent* e) {
    const Transfer t = planTransfer(*e->mimeData());
    // Files are taken even when none is an image, so the drop can say why nothing opens.
    if (!t.opens() && !e->mimeData()->hasUrls()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    dropFrame_->setGeometry(viewport_->geometry());
    dropFrame_->showFor(dropCaption(t), t.opens());
}

void MainScreen::dragMoveEvent(QDragMoveEvent* e) {
    e->acceptProposedAction();
}

void MainScreen::dragLeaveEvent(QDragLeaveEvent* e) {
    dropFrame_->hide();
    QWidget::dragLeaveEvent(e);
}

void MainScreen::dropEvent(QDropEvent* e) {
    dropFrame_->hide();
    e->acceptProposedAction();
    state_->openTransfer(planTransfer(*e->mimeData()), QStringLiteral("Dropped image"));
}

void MainScreen::pasteFromClipboard() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    state_->openTransfer(data ? planTransfer(*data) : Transfer{}, QStringLiteral("Pasted image"));
}

QPushButton* MainScreen::buildRecentFilesButton(QWidget* parent) {
    auto* button = new QPushButton(QStringLiteral("Recent files \u25BE"), parent);
    button->setObjectName(QStringLiteral("RecentFiles"));
    button->setProperty("variant", QStringLiteral("text"));
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(QStringLiteral("Open one of the last images you opened"));
    // The ▾ in the text stands for the menu indicator.
    button->setStyleSheet(QStringLiteral("QPushButton::menu-indicator { width: 0; image: none; }"));
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("RecentFilesMenu"));
    menu->setToolTipsVisible(true);
    // Filled as it opens: files deleted or moved since are left out and forgotten.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        const QStringList files = state_->recentFiles();
        for (int i = 0; i < files.size(); ++i) {
            // Long names keep their start and their extension.
            QString label = menu->fontMetrics().elidedText(
                displayName(QFileInfo(files[i]).fileName()), Qt::ElideMiddle, kRecentLabelWidth);
            label.replace(u'&', QStringLiteral("&&"));
            QAction* open = menu->addAction(QStringLiteral("&%1  %2").arg(i + 1).arg(label));
            open->setToolTip(displayName(files[i]));
            open->setData(files[i]);
            connect(open, &QAction::triggered, this,
                    [this, path = files[i]] { state_->loadFile(path); });
        }
        if (files.isEmpty())
            menu->addAction(QStringLiteral("No recent files"))->setEnabled(false);
        menu->addSeparator();
        QAction* clear = menu->addAction(QStringLiteral("Clear recent files"));
        clear->setEnabled(!files.isEmpty());
        connect(clear, &QAction::triggered, this, [this] { state_->clearRecentFiles(); });
    });
    button->setMenu(menu);
    return button;
}

SwitchRow* MainScreen::buildExport16Switch(QWidget* parent) {
    // Not a setting of the table: each load sets it from the source's bits.
    auto* row = new SwitchRow(QStringLiteral("Export 16-bit"), kEightBits, parent);
    row->onToggled = [this](bool on) {
        if (!rebuilding_)
            state_->setState([on](StudioFields& f) { f.export16Bit = on; });
    };
    sw_->refreshers.push_back([row](const StudioFields& f) {
        row->setValue(f.export16Bit);
        row->setSubtitle(f.export16Bit ? kSixteenBits : kEightBits);
    });
    return row;
}

} // namespace veltrane
