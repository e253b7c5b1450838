#include "main_screen.h"

#include "notice_host.h"
#include "sidebar/sidebar_widgets.h"
#include "stage/framed_canvas.h"
#include "stage/pill_label.h"
#include "veltrane_app.h"

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>

namespace veltrane {

MainScreen::MainScreen(Platform platform, QWidget* parent)
    : QWidget(parent)
    , state_(std::make_unique<MainScreenState>(std::move(platform))) {
    setObjectName(QStringLiteral("MainScreen"));
    setAttribute(Qt::WA_StyledBackground);
    // The window holds the keys until the user picks a control: no ring on a button at start, and
    // Tab goes to the first stop.
    setFocus();
    notices_ = new NoticeHost(this);
    connect(state_.get(), &MainScreenState::rebuildRequested, this, &MainScreen::rebuild);
    connect(state_.get(), &MainScreenState::messageShown, notices_, &NoticeHost::show);
    // One pixel is enough to get a frame presented; the rebuild repaints what changed.
    connect(state_.get(), &MainScreenState::frameWanted, this, [this] { update(0, 0, 1, 1); });
    holdTimer_.setSingleShot(true);
    connect(&holdTimer_, &QTimer::timeout, this, [this] {
        releaseSidebarHold();
        releaseSidebarSlack(sidebarScroll_->verticalScrollBar()->value());
    });
    state_->start();
    buildStudio();
    notices_->keepClearOf(badge_);
    buildFileTransfer();
    buildShortcuts();
    rebuild();
}

MainScreen::~MainScreen() {
    state_->end();
}

void MainScreen::rebuild() {
    rebuilding_ = true;
    const StudioFields& f = state_->fields();
    refreshHeader(f);
    refreshSidebar(f);
    refreshStage(f, f.shadersReady());
    rebuilding_ = false;
}

bool MainScreen::event(QEvent* e) {
    const bool handled = QWidget::event(e);
    // Painting of the whole window happens on UpdateRequest; after it the frame is on screen and
    // images that only the previous frame used can go.
    if (e->type() == QEvent::UpdateRequest)
        state_->framePresented();
    return handled;
}

void MainScreen::closeEvent(QCloseEvent* e) {
    if (const auto& remembered = state_->platform().remembered)
        rememberWindowPlace(*this, *remembered);
    state_->end();
    QWidget::closeEvent(e);
}

} // namespace veltrane

namespace veltrane {

void MainScreen::keyPressEvent(QKeyEvent* e) {
    // The zoom keys reach the window from any control that has no use for them, as 0 and 1 do;
    // the arrows stay with the control that has the focus.
    if (framed_->viewKey(e, /*withArrows=*/false)) {
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void MainScreen::requestExport(bool normal) {
    state_->exportMap(normal);
}

void MainScreen::buildShortcuts() {
    auto bind = [this](const QKeySequence& keys, auto action) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    bind(QKeySequence::Open, [this] { state_->pickImage(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_E), [this] { requestExport(true); });
    bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), [this] { requestExport(false); });
    bind(QKeySequence::Paste, [this] { pasteFromClipboard(); });
    for (int tab = 0; tab < kTabCount; ++tab)
        bind(QKeySequence(Qt::CTRL | (Qt::Key_1 + tab)),
             [this, tab] { state_->selectTab(Tab(tab)); });
    bind(QKeySequence(Qt::Key_F1), [this] { showHelp(); });
    bind(QKeySequence(Qt::Key_0), [this] { framed_->fitView(); });
    bind(QKeySequence(Qt::Key_1), [this] { framed_->showOneToOne(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { state_->undoSettings(); });
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)})
        bind(keys, [this] { state_->redoSettings(); });
}

} // namespace veltrane
