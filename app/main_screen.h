#pragma once
// The studio window: owns the state, builds its widgets once and refreshes them from the state on
// every rebuild. Handlers call the state's operations; a refresh never fires a handler.
#include "main_screen_state.h"
#include "view_painter.h"

#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace veltrane {

class BusyVeil;
class DropFrame;
class FramedCanvas;
class NoticeHost;
class Panel;
class PillLabel;
class TabStrip;
class Viewport;
class StatusPill;
class Spinner;

class MainScreen : public QWidget {
    Q_OBJECT
public:
    explicit MainScreen(Platform platform = Platform::makeDefault(), QWidget* parent = nullptr);
    ~MainScreen() override;

    MainScreenState& state() { return *state_; }
    const MainScreenState& state() const { return *state_; }

    // Refreshes every widget from the state; changes no state.
    void rebuild();

    // Opens the quick tour.
    void showHelp();

    NoticeHost& notices() { return *notices_; }
    StatusPill* statusPill() const { return pill_; }
    QWidget* sidebar() const { return sidebar_; }
    QWidget* stage() const { return stage_; }
    TabStrip* tabs() const { return tabs_; }
    // The sidebar's panels shown for the current tab, top to bottom.
    std::vector<Panel*> visiblePanels() const;
    FramedCanvas* framedCanvas() const { return framed_; }
    BusyVeil* veil() const { return veil_; }
    DropFrame* dropFrame() const { return dropFrame_; }
    PillLabel* badge() const { return badge_; }
    QLabel* footer() const { return footerText_; }

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void buildStudio();
    void buildShortcuts();
    QWidget* buildHeader();
    QWidget* buildSidebar();
    QWidget* buildStageArea();
    void refreshHeader(const StudioFields& f);
    void buildSidebarContent();
    void refreshSidebar(const StudioFields& f);
    void followUp(int kind);
    void requestExport(bool normal);
    void refreshStage(const StudioFields& f, bool shadersReady);
    QWidget* buildEmptyStage();
    void layoutViewport();
    void layoutCanvas();
    PainterRef buildPainterForTab(const StudioFields& f) const;
    void showReference(const ExampleAsset& example);
    // Drops, the clipboard, recent files and the two-map export (files_ui.cpp).
    void buildFileTransfer();
    void pasteFromClipboard();
    // The line with the recent files drop-down at its end.
    QWidget* withRecentFilesButton(QWidget* line, QWidget* parent);
    QPushButton* buildExportBothButton(QWidget* parent);

    std::unique_ptr<MainScreenState> state_;
    NoticeHost* notices_ = nullptr;
    StatusPill* pill_ = nullptr;
    QWidget* sidebar_ = nullptr;
    QVBoxLayout* sidebarColumn_ = nullptr;
    QWidget* stage_ = nullptr;
    QStackedWidget* viewportPages_ = nullptr;
    QWidget* loadingPage_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    QWidget* canvasPage_ = nullptr;
    TabStrip* tabs_ = nullptr;
    Viewport* viewport_ = nullptr;
    FramedCanvas* framed_ = nullptr;
    BusyVeil* veil_ = nullptr;
    PillLabel* badge_ = nullptr;
    QLabel* footerText_ = nullptr;
    struct SidebarWidgets;
    std::unique_ptr<SidebarWidgets> sw_;
    DropFrame* dropFrame_ = nullptr;
    bool rebuilding_ = false; // handlers ignore signals raised by a refresh
};

} // namespace veltrane
