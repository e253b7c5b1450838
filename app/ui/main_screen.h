#pragma once
// The studio window: owns the state, builds its widgets once and refreshes them from the state on
// every rebuild. Handlers call the state's operations; a refresh never fires a handler.
#include "default_platform.h"
#include "main_screen_state.h"

#include <QWidget>
#include <memory>
#include <vector>

class QScrollArea;
class QToolButton;

namespace veltrane {

class BusyVeil;
class DropFrame;
class ElidedLabel;
class FramedCanvas;
class Header;
class NoticeHost;
class Panel;
class PillLabel;
class Sidebar;
class Stage;
class StatusPill;
class TabStrip;
struct Shortcut;

class MainScreen : public QWidget {
    Q_OBJECT
public:
    explicit MainScreen(Platform platform = makeDefaultPlatform(), QWidget* parent = nullptr);
    ~MainScreen() override;

    MainScreenState& state() { return *state_; }
    const MainScreenState& state() const { return *state_; }

    // Refreshes every widget from the state; changes no state.
    void rebuild();

    // Opens the quick tour.
    void showHelp();

    NoticeHost& notices() { return *notices_; }
    StatusPill* statusPill() const;
    QWidget* sidebar() const;
    QScrollArea* sidebarScroll() const;
    QWidget* stage() const;
    TabStrip* tabs() const;
    // The sidebar's panels shown for the current tab, top to bottom.
    std::vector<Panel*> visiblePanels() const;
    FramedCanvas* framedCanvas() const;
    BusyVeil* veil() const;
    DropFrame* dropFrame() const { return dropFrame_; }
    PillLabel* badge() const;
    QToolButton* tileToggle() const;
    ElidedLabel* footer() const;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void buildStudio();
    // Every window shortcut of the key table, bound once.
    void buildShortcuts();
    void runShortcut(const Shortcut& row);
    // Drops anywhere on the window and the clipboard (files_ui.cpp).
    void buildFileTransfer();
    void pasteFromClipboard();

    std::unique_ptr<MainScreenState> state_;
    NoticeHost* notices_ = nullptr;
    Header* header_ = nullptr;
    Sidebar* sidebar_ = nullptr;
    Stage* stage_ = nullptr;
    DropFrame* dropFrame_ = nullptr;
};

} // namespace veltrane
