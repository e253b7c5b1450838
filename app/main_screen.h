#pragma once
// The studio window: owns the state, builds its widgets once and refreshes them from the state on
// every rebuild. Handlers call the state's operations; a refresh never fires a handler.
#include "main_screen_state.h"

#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace veltrane {

class NoticeHost;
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

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildStudio();
    QWidget* buildHeader();
    QWidget* buildSidebar();
    QWidget* buildStageArea();
    void refreshHeader(const StudioFields& f);
    void refreshStage(const StudioFields& f, bool shadersReady);

    std::unique_ptr<MainScreenState> state_;
    NoticeHost* notices_ = nullptr;
    StatusPill* pill_ = nullptr;
    QWidget* sidebar_ = nullptr;
    QVBoxLayout* sidebarColumn_ = nullptr;
    QWidget* stage_ = nullptr;
    QStackedWidget* viewportPages_ = nullptr;
    QWidget* loadingPage_ = nullptr;
    bool rebuilding_ = false; // handlers ignore signals raised by a refresh
};

} // namespace veltrane
