#include "main_screen.h"

#include "dialogs/quick_tour.h"
#include "dialogs/reference_viewer.h"
#include "header/header.h"
#include "keys/shortcut_table.h"
#include "notice_host.h"
#include "sidebar/sidebar.h"
#include "stage/framed_canvas.h"
#include "stage/pill_label.h"
#include "stage/stage.h"
#include "veltrane_app.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShortcut>
#include <QVBoxLayout>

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
    state_->start();
    buildStudio();
    notices_->keepClearOf(stage_->badge());
    buildFileTransfer();
    buildShortcuts();
    rebuild();
}

MainScreen::~MainScreen() {
    state_->end();
}

void MainScreen::buildStudio() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new Header(this);
    connect(header_, &Header::tourRequested, this, &MainScreen::showHelp);
    column->addWidget(header_);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar_ = new Sidebar(*state_, this);
    row->addWidget(sidebar_);
    stage_ = new Stage(*state_, this);
    row->addWidget(stage_, 1);
    column->addLayout(row, 1);
    connect(state_.get(), &MainScreenState::referenceRequested, this,
            [this](const ExampleAsset& example) { (new ReferenceViewer(example, this))->open(); });
}

void MainScreen::rebuild() {
    const StudioFields& f = state_->fields();
    header_->refresh(f);
    sidebar_->refresh(f);
    stage_->refresh(f, f.shadersReady());
}

void MainScreen::showHelp() {
    (new QuickTour(*state_, this))->open();
}

StatusPill* MainScreen::statusPill() const {
    return header_->pill();
}
QWidget* MainScreen::sidebar() const {
    return sidebar_;
}
QScrollArea* MainScreen::sidebarScroll() const {
    return sidebar_->scroll();
}
std::vector<Panel*> MainScreen::visiblePanels() const {
    return sidebar_->visiblePanels();
}
QWidget* MainScreen::stage() const {
    return stage_;
}
TabStrip* MainScreen::tabs() const {
    return stage_->tabs();
}
FramedCanvas* MainScreen::framedCanvas() const {
    return stage_->framed();
}
BusyVeil* MainScreen::veil() const {
    return stage_->veil();
}
PillLabel* MainScreen::badge() const {
    return stage_->badge();
}
QToolButton* MainScreen::tileToggle() const {
    return stage_->tileToggle();
}
ElidedLabel* MainScreen::footer() const {
    return stage_->footer();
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

void MainScreen::keyPressEvent(QKeyEvent* e) {
    // The zoom keys reach the window from any control that has no use for them, as 0 and 1 do;
    // the arrows stay with the control that has the focus.
    if (stage_->framed()->viewKey(e, /*withArrows=*/false)) {
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void MainScreen::buildShortcuts() {
    for (const Shortcut& row : shortcuts()) {
        if (row.reach != KeyReach::Window)
            continue;
        for (const QKeySequence& keys : row.keys) {
            auto* shortcut = new QShortcut(keys, this);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this, [this, &row] { runShortcut(row); });
        }
    }
}

void MainScreen::runShortcut(const Shortcut& row) {
    switch (row.action) {
    case KeyAction::Open:
        state_->pickImage();
        break;
    case KeyAction::Paste:
        pasteFromClipboard();
        break;
    case KeyAction::ExportNormal:
    case KeyAction::ExportHeight:
        state_->exportMap(row.action == KeyAction::ExportNormal);
        break;
    case KeyAction::ShowTab:
        state_->selectTab(Tab(row.tab));
        break;
    case KeyAction::QuickTour:
        showHelp();
        break;
    case KeyAction::Undo:
        state_->undoSettings();
        break;
    case KeyAction::Redo:
        state_->redoSettings();
        break;
    case KeyAction::FitView:
        stage_->framed()->fitView();
        break;
    case KeyAction::OneToOne:
        stage_->framed()->showOneToOne();
        break;
    default: // the view's and the value field's keys are heard where they apply
        break;
    }
}

} // namespace veltrane
