#pragma once
// The studio window: owns the state, builds its widgets once and refreshes them from the state on
// every rebuild. Handlers call the state's operations; a refresh never fires a handler.
#include "default_platform.h"
#include "main_screen_state.h"
#include "painters/view_painter.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace veltrane {

class BusyVeil;
class Chip;
class DropFrame;
class ElidedLabel;
class FramedCanvas;
class NoticeHost;
class Panel;
class PillLabel;
class TabStrip;
class Viewport;
class StatusPill;
class Spinner;
class SliderRow;
class SwitchRow;

struct NormalViewCache;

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
    StatusPill* statusPill() const { return pill_; }
    QWidget* sidebar() const { return sidebar_; }
    QScrollArea* sidebarScroll() const { return sidebarScroll_; }
    QWidget* stage() const { return stage_; }
    TabStrip* tabs() const { return tabs_; }
    // The sidebar's panels shown for the current tab, top to bottom.
    std::vector<Panel*> visiblePanels() const;
    FramedCanvas* framedCanvas() const { return framed_; }
    BusyVeil* veil() const { return veil_; }
    DropFrame* dropFrame() const { return dropFrame_; }
    PillLabel* badge() const { return badge_; }
    QToolButton* tileToggle() const { return tileToggle_; }
    ElidedLabel* footer() const { return footerText_; }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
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
    Panel* buildSourcePanel(QWidget* host);
    Panel* buildQuickPresetPanel(QWidget* host);
    Panel* buildPhotoPanel(QWidget* host);
    Panel* buildDetailPanel(QWidget* host);
    Panel* buildLightingPanel(QWidget* host);
    Panel* buildHeightViewPanel(QWidget* host);
    Panel* buildMapsPanel(QWidget* host);
    void refreshMapsPanel(const StudioFields& f);
    Panel* buildExportPanel(QWidget* host);
    QComboBox* buildHeightSourceBox(QWidget* parent);
    // Table-driven controls: made from a row, wired to setSetting, refreshed from the state.
    SliderRow* settingSlider(const NumberSetting& def, QWidget* parent);
    SwitchRow* settingSwitch(const SwitchSetting& def, QWidget* parent);
    void addSettingSliders(SettingGroup group, QWidget* parent,
                           const std::function<void(QWidget*)>& add);
    void addSettingSwitches(SettingGroup group, QWidget* parent,
                            const std::function<void(QWidget*)>& add);
    Chip* presetChip(const QString& label, QWidget* parent, const std::function<void()>& apply);
    void refreshSidebar(const StudioFields& f);
    void refreshSidebarPanels(const StudioFields& f);
    QWidget* sidebarAnchor(const std::vector<QWidget*>& staying) const;
    // Applies `change` and keeps `anchor` where it stands in the list's view, or, with `restore`,
    // scrolls the list to that place.
    void holdSidebarPlace(QWidget* anchor, const std::function<void()>& change,
                          std::optional<int> restore = std::nullopt);
    void keepSidebarHold();
    void releaseSidebarHold();
    void releaseSidebarSlack(int value);
    int sidebarContentHeight() const;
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
    QPushButton* buildRecentFilesButton(QWidget* parent);
    SwitchRow* buildExport16Switch(QWidget* parent);

    std::unique_ptr<MainScreenState> state_;
    NoticeHost* notices_ = nullptr;
    StatusPill* pill_ = nullptr;
    QWidget* sidebar_ = nullptr;
    QScrollArea* sidebarScroll_ = nullptr;
    QVBoxLayout* sidebarColumn_ = nullptr;
    // The place the sidebar keeps while a change settles: an anchor widget at an offset from the
    // list's top edge, or a scroll value to go back to.
    struct SidebarHold {
        QPointer<QWidget> anchor;
        int offset = 0;
        std::optional<int> restore;
        std::vector<QPointer<QWidget>> watched;
    };
    SidebarHold hold_;
    QTimer holdTimer_;
    bool holdingPlace_ = false;
    std::map<int, int> sidebarPlaces_; // scroll place of each set of panels, when last left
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
    QToolButton* tileToggle_ = nullptr;
    ElidedLabel* footerText_ = nullptr;
    struct SidebarWidgets;
    std::unique_ptr<SidebarWidgets> sw_;
    DropFrame* dropFrame_ = nullptr;
    bool rebuilding_ = false; // handlers ignore signals raised by a refresh
    std::shared_ptr<NormalViewCache> normalViewCache_; // the normal view's kept gradients
};

} // namespace veltrane
