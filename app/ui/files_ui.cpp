// Files into the window beyond the dialogs: drops anywhere on the window and the clipboard.
#include "file_transfer.h"
#include "main_screen.h"
#include "platform/files/native_path.h"
#include "stage/drop_frame.h"
#include "stage/stage.h"
#include "stage/viewport.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

namespace veltrane {
namespace {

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
    dropFrame_->setGeometry(stage_->viewport()->geometry());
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

} // namespace veltrane
