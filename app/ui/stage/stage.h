#pragma once
// The stage: the tab strip with "Tile 3×3", the viewport with its pages (loading, empty, the
// framed view), the busy veil and the render badge over it, and the footer.
#include <QWidget>
#include <memory>

class QHBoxLayout;
class QStackedWidget;
class QToolButton;

namespace veltrane {

class BusyVeil;
class ElidedLabel;
class FramedCanvas;
class MainScreenState;
class PillLabel;
class TabStrip;
class Viewport;
struct NormalViewCache;
struct StudioFields;

class Stage : public QWidget {
    Q_OBJECT
public:
    Stage(MainScreenState& state, QWidget* parent);
    ~Stage() override;
    TabStrip* tabs() const { return tabs_; }
    Viewport* viewport() const { return viewport_; }
    FramedCanvas* framed() const { return framed_; }
    BusyVeil* veil() const { return veil_; }
    PillLabel* badge() const { return badge_; }
    QToolButton* tileToggle() const { return tileToggle_; }
    ElidedLabel* footer() const { return footerText_; }
    // Refreshes the stage from the state; changes no state.
    void refresh(const StudioFields& f, bool shadersReady);

private:
    QHBoxLayout* buildTabRow();
    void buildViewport();
    QWidget* buildLoadingPage();
    QWidget* buildCanvasPage();
    QHBoxLayout* buildFooter();
    void layoutViewport();
    void layoutCanvas();
    void refreshBadge(const StudioFields& f, bool zoomable);

    MainScreenState& state_;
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
    bool refreshing_ = false; // handlers ignore signals raised by a refresh
    std::shared_ptr<NormalViewCache> normalViewCache_; // the normal view's kept gradients
};

} // namespace veltrane
