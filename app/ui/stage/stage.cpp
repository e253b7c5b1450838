#include "stage/stage.h"

#include "elided_label.h"
#include "main_screen_state.h"
#include "painters/normal_shader_painter.h"
#include "palette.h"
#include "platform/gl/render_service.h"
#include "sidebar/sidebar_blocks.h"
#include "stage/busy_veil.h"
#include "stage/empty_stage.h"
#include "stage/framed_canvas.h"
#include "stage/pill_label.h"
#include "stage/spinner.h"
#include "stage/stage_display.h"
#include "stage/tab_painter.h"
#include "stage/tab_strip.h"
#include "stage/tile_toggle.h"
#include "stage/view_canvas.h"
#include "stage/viewport.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace veltrane {

Stage::Stage(MainScreenState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state) {
    setObjectName(QStringLiteral("Stage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 14);
    column->setSpacing(14);
    column->addLayout(buildTabRow());
    buildViewport();
    column->addWidget(viewport_, 1);
    column->addLayout(buildFooter());
}

Stage::~Stage() = default;

QHBoxLayout* Stage::buildTabRow() {
    tabs_ = new TabStrip(this);
    connect(tabs_, &TabStrip::tabClicked, this, [this](int i) {
        if (!refreshing_)
            state_.selectTab(Tab(i));
    });
    // "Tile 3×3" stands at the tab row's end, where no map of any shape reaches.
    auto* tabRow = new QHBoxLayout;
    tabRow->setSpacing(12);
    tabRow->addWidget(tabs_, 1, Qt::AlignLeft);
    tileToggle_ = new TileToggle(this);
    tileToggle_->hide();
    // Its place is kept on the views that do not tile, so the tabs do not move.
    QSizePolicy keep = tileToggle_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    tileToggle_->setSizePolicy(keep);
    connect(tileToggle_, &QToolButton::toggled, this, [this](bool on) {
        if (!refreshing_)
            framed_->setTiled(on);
    });
    tabRow->addWidget(tileToggle_, 0, Qt::AlignRight | Qt::AlignVCenter);
    return tabRow;
}

void Stage::buildViewport() {
    viewport_ = new Viewport(this);
    viewport_->setObjectName(QStringLiteral("Viewport"));
    viewport_->onResize = [this] { layoutViewport(); };
    viewportPages_ = new QStackedWidget(viewport_);
    viewportPages_->setAttribute(Qt::WA_TranslucentBackground);
    loadingPage_ = buildLoadingPage();
    viewportPages_->addWidget(loadingPage_);
    emptyPage_ = new EmptyStage(state_, devicePixelRatioF());
    viewportPages_->addWidget(emptyPage_);
    canvasPage_ = buildCanvasPage();
    viewportPages_->addWidget(canvasPage_);

    veil_ = new BusyVeil(viewport_);
    veil_->setObjectName(QStringLiteral("BusyVeil"));
    veil_->hide();

    badge_ = new PillLabel(palette::mutedText, QColor(10, 11, 14, 200), QColor(255, 255, 255, 16),
                           viewport_);
    badge_->setObjectName(QStringLiteral("RenderBadge"));
    badge_->hide();
}

QWidget* Stage::buildLoadingPage() {
    auto* page = new QWidget(viewportPages_);
    auto* centre = new QVBoxLayout(page);
    centre->addStretch(1);
    auto* spinner = new Spinner(page);
    spinner->setObjectName(QStringLiteral("StageSpinner"));
    centre->addWidget(spinner, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    return page;
}

QWidget* Stage::buildCanvasPage() {
    auto* page = new QWidget(viewportPages_);
    framed_ = new FramedCanvas(page);
    framed_->setObjectName(QStringLiteral("FramedCanvas"));
    framed_->canvas()->setRenderer([this](const ShaderInstance& s, QSize px) -> Result<ImageRef> {
        return renderWith(state_.platform().gpu.get(), s, px, RenderFormat::Screen);
    });
    normalViewCache_ = std::make_shared<NormalViewCache>();
    if (const auto& gpu = state_.platform().gpu; gpu && gpu->drawsFloatImages())
        normalViewCache_->render = [this](const ShaderInstance& s, QSize px, RenderFormat format) {
            return renderWith(state_.platform().gpu.get(), s, px, format);
        };
    connect(framed_, &FramedCanvas::dragUpdated, this,
            [this](QPointF pos, QSizeF size) { state_.dragLight(pos, size); });
    connect(framed_, &FramedCanvas::viewChanged, this, [this] {
        if (!refreshing_)
            refresh(state_.fields(), state_.fields().shadersReady());
    });
    return page;
}

QHBoxLayout* Stage::buildFooter() {
    auto* footer = new QHBoxLayout;
    // Cut to fit a narrow window, the whole line in its tooltip, so "Local processing" stays.
    footerText_ =
        elidedLabel(footerDescription(Tab::Normal), palette::faintText, 12, QFont::Normal, this);
    footerText_->setElideMode(Qt::ElideRight);
    footerText_->setObjectName(QStringLiteral("FooterDescription"));
    footer->addWidget(footerText_, 1);
    auto* local = textLabel(QStringLiteral("Local processing · no uploads"), palette::faintText, 12,
                            QFont::Normal, this);
    local->setObjectName(QStringLiteral("FooterLocal"));
    footer->addWidget(local);
    return footer;
}

void Stage::layoutViewport() {
    const QRect area = viewport_->rect();
    viewportPages_->setGeometry(area);
    veil_->setGeometry(area);
    layoutCanvas();
    badge_->setRoom(area.width() - 24);
    badge_->move(12, area.height() - 12 - badge_->height());
}

void Stage::layoutCanvas() {
    const StudioFields& f = state_.fields();
    QSizeF box;
    if (f.viewImage)
        box = canvasBox(f.activeTab, f.viewImage->size(), QSizeF(viewport_->size()));
    const QSize px(int(box.width()), int(box.height()));
    const QRect frame(
        QPoint((viewport_->width() - px.width()) / 2, (viewport_->height() - px.height()) / 2), px);
    framed_->setGeometry(frame);
    viewport_->setCanvasFrame(viewportPages_->currentWidget() == canvasPage_ ? frame : QRect());
}

void Stage::refresh(const StudioFields& f, bool shadersReady) {
    const bool wasRefreshing = refreshing_;
    refreshing_ = true;
    tabs_->setActive(int(f.activeTab));
    footerText_->setText(footerDescription(f.activeTab));
    QWidget* page = !shadersReady ? loadingPage_ : !f.heightImage ? emptyPage_ : canvasPage_;
    viewportPages_->setCurrentWidget(page);
    const bool zoomable = page == canvasPage_ && f.activeTab != Tab::Sphere;
    // The source, not the height image: a photo prep run keeps the artist's close look.
    framed_->setMapContent(f.sourceImage.get(), f.viewImage ? f.viewImage->size() : QSize(),
                           zoomable);
    if (page == canvasPage_) {
        PainterRef painter = painterForTab(f, normalViewCache_, framed_->paintedView());
        framed_->showPlaceholder(!painter);
        framed_->setDragEnabled(isLitTab(f.activeTab));
        framed_->canvas()->setPainter(std::move(painter));
    } else {
        framed_->canvas()->setPainter(nullptr);
    }
    layoutCanvas();

    veil_->setVisible(veilShown(f));
    veil_->setText(veilText(f));
    badge_->setVisible(bool(f.heightImage));
    tileToggle_->setVisible(zoomable);
    {
        const QSignalBlocker block(tileToggle_);
        tileToggle_->setChecked(framed_->view().tiled);
    }
    refreshBadge(f, zoomable);
    refreshing_ = wasRefreshing;
}

void Stage::refreshBadge(const StudioFields& f, bool zoomable) {
    if (!f.heightImage)
        return;
    QString text = renderBadgeText(f);
    const MapView view = framed_->paintedView();
    if (zoomable && (!view.atFit() || view.tiled))
        text += QStringLiteral(" · ") + mapViewLabel(view, framed_->fitTexelPixels());
    badge_->setText(text);
    badge_->move(12, viewport_->height() - 12 - badge_->height());
}

} // namespace veltrane
