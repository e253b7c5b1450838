// The stage: tab strip, viewport with its layers, the render badge and the footer; the empty
// stage, the reference viewer and the quick tour.
#include "elided_label.h"
#include "main_screen.h"
#include "painters/displacement_shader_painter.h"
#include "painters/lighting_shader_painter.h"
#include "painters/material_shader_painter.h"
#include "painters/normal_shader_painter.h"
#include "painters/surface_map_painter.h"
#include "palette.h"
#include "platform/gl/gpu_renderer.h"
#include "sidebar/sidebar_blocks.h"
#include "stage/busy_veil.h"
#include "stage/framed_canvas.h"
#include "stage/pill_label.h"
#include "stage/spinner.h"
#include "stage/stage_display.h"
#include "stage/tab_strip.h"
#include "stage/tile_toggle.h"
#include "stage/view_canvas.h"
#include "stage/viewport.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace veltrane {
namespace {

// A texture glyph for the empty stage: a tilted tile with a sheen.
QPixmap textureIcon(int size, const QColor& colour, qreal dpr) {
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QRectF r(4, 4, size - 8, size - 8);
    p.drawRoundedRect(r, 5, 5);
    for (int i = 1; i <= 2; ++i) {
        const double t = i / 3.0;
        p.drawLine(QPointF(r.left() + r.width() * t, r.top()),
                   QPointF(r.left(), r.top() + r.height() * t));
        p.drawLine(QPointF(r.right(), r.top() + r.height() * (1 - t)),
                   QPointF(r.left() + r.width() * (1 - t), r.bottom()));
    }
    return pm;
}

} // namespace

QWidget* MainScreen::buildStageArea() {
    auto* stage = new QWidget(this);
    stage->setObjectName(QStringLiteral("Stage"));
    auto* column = new QVBoxLayout(stage);
    column->setContentsMargins(24, 18, 24, 14);
    column->setSpacing(14);

    tabs_ = new TabStrip(stage);
    connect(tabs_, &TabStrip::tabClicked, this, [this](int i) {
        if (!rebuilding_)
            state_->selectTab(Tab(i));
    });
    // "Tile 3×3" stands at the tab row's end, where no map of any shape reaches.
    auto* tabRow = new QHBoxLayout;
    tabRow->setSpacing(12);
    tabRow->addWidget(tabs_, 1, Qt::AlignLeft);
    tileToggle_ = new TileToggle(stage);
    tileToggle_->hide();
    // Its place is kept on the views that do not tile, so the tabs do not move.
    QSizePolicy keep = tileToggle_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    tileToggle_->setSizePolicy(keep);
    connect(tileToggle_, &QToolButton::toggled, this, [this](bool on) {
        if (!rebuilding_)
            framed_->setTiled(on);
    });
    tabRow->addWidget(tileToggle_, 0, Qt::AlignRight | Qt::AlignVCenter);
    column->addLayout(tabRow);

    viewport_ = new Viewport(stage);
    viewport_->setObjectName(QStringLiteral("Viewport"));
    viewport_->onResize = [this] { layoutViewport(); };
    column->addWidget(viewport_, 1);

    viewportPages_ = new QStackedWidget(viewport_);
    viewportPages_->setAttribute(Qt::WA_TranslucentBackground);
    loadingPage_ = new QWidget(viewportPages_);
    auto* centre = new QVBoxLayout(loadingPage_);
    centre->addStretch(1);
    auto* spinner = new Spinner(loadingPage_);
    spinner->setObjectName(QStringLiteral("StageSpinner"));
    centre->addWidget(spinner, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    viewportPages_->addWidget(loadingPage_);
    emptyPage_ = buildEmptyStage();
    viewportPages_->addWidget(emptyPage_);
    canvasPage_ = new QWidget(viewportPages_);
    framed_ = new FramedCanvas(canvasPage_);
    framed_->setObjectName(QStringLiteral("FramedCanvas"));
    framed_->canvas()->setRenderer([this](const ShaderInstance& s, QSize px) -> Result<ImageRef> {
        return renderWith(state_->platform().gpu.get(), s, px, RenderFormat::Screen);
    });
    normalViewCache_ = std::make_shared<NormalViewCache>();
    if (const auto& gpu = state_->platform().gpu; gpu && gpu->drawsFloatImages())
        normalViewCache_->render = [this](const ShaderInstance& s, QSize px, RenderFormat format) {
            return renderWith(state_->platform().gpu.get(), s, px, format);
        };
    connect(framed_, &FramedCanvas::dragUpdated, this,
            [this](QPointF pos, QSizeF size) { state_->dragLight(pos, size); });
    connect(framed_, &FramedCanvas::viewChanged, this, [this] {
        if (!rebuilding_)
            refreshStage(state_->fields(), state_->fields().shadersReady());
    });
    viewportPages_->addWidget(canvasPage_);

    veil_ = new BusyVeil(viewport_);
    veil_->setObjectName(QStringLiteral("BusyVeil"));
    veil_->hide();

    badge_ = new PillLabel(palette::mutedText, QColor(10, 11, 14, 200), QColor(255, 255, 255, 16),
                           viewport_);
    badge_->setObjectName(QStringLiteral("RenderBadge"));
    badge_->hide();

    auto* footer = new QHBoxLayout;
    // Cut to fit a narrow window, the whole line in its tooltip, so "Local processing" stays.
    footerText_ =
        elidedLabel(footerDescription(Tab::Normal), palette::faintText, 12, QFont::Normal, stage);
    footerText_->setElideMode(Qt::ElideRight);
    footerText_->setObjectName(QStringLiteral("FooterDescription"));
    footer->addWidget(footerText_, 1);
    auto* local = textLabel(QStringLiteral("Local processing · no uploads"), palette::faintText, 12,
                            QFont::Normal, stage);
    local->setObjectName(QStringLiteral("FooterLocal"));
    footer->addWidget(local);
    column->addLayout(footer);

    connect(state_.get(), &MainScreenState::referenceRequested, this, &MainScreen::showReference);
    stage_ = stage;
    return stage;
}

QWidget* MainScreen::buildEmptyStage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("EmptyStage"));
    auto* column = new QVBoxLayout(page);
    column->setSpacing(10);
    column->addStretch(1);
    auto* icon = new QLabel(page);
    icon->setPixmap(textureIcon(36, palette::accentLight, devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(textLabel(QStringLiteral("Load a texture to begin"), palette::text, 15,
                                QFont::DemiBold, page),
                      0, Qt::AlignHCenter);
    column->addWidget(textLabel(QStringLiteral("Pick an example in the sidebar or load your own "
                                               "image"),
                                palette::mutedText, 12, QFont::Normal, page),
                      0, Qt::AlignHCenter);
    column->addSpacing(6);
    auto* load = new QPushButton(QStringLiteral("Load brick example"), page);
    load->setObjectName(QStringLiteral("LoadBrickExample"));
    load->setCursor(Qt::PointingHandCursor);
    connect(load, &QPushButton::clicked, this, [this] { state_->openExample(kBrickExample); });
    column->addWidget(load, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

void MainScreen::layoutViewport() {
    const QRect area = viewport_->rect();
    viewportPages_->setGeometry(area);
    veil_->setGeometry(area);
    layoutCanvas();
    badge_->setRoom(area.width() - 24);
    badge_->move(12, area.height() - 12 - badge_->height());
}

void MainScreen::layoutCanvas() {
    const StudioFields& f = state_->fields();
    QSizeF box;
    if (f.heightImage)
        box = canvasBox(f.activeTab, f.heightImage->size(), QSizeF(viewport_->size()));
    const QSize px(int(box.width()), int(box.height()));
    const QRect frame(
        QPoint((viewport_->width() - px.width()) / 2, (viewport_->height() - px.height()) / 2), px);
    framed_->setGeometry(frame);
    viewport_->setCanvasFrame(viewportPages_->currentWidget() == canvasPage_ ? frame : QRect());
}

PainterRef MainScreen::buildPainterForTab(const StudioFields& f) const {
    switch (f.activeTab) {
    case Tab::Normal:
        return std::make_shared<NormalShaderPainter>(f.normalShader, f.heightImage, normalSlots(f),
                                                     normalViewCache_, framed_->paintedView());
    case Tab::Material:
        if (!f.normalPreview)
            return nullptr;
        return std::make_shared<MaterialPreviewPainter>(
            f.materialShader, f.heightImage, f.normalPreview, lightSlots(f), framed_->paintedView(),
            f.lighting.useSurfaceMaps ? f.ormPreview : nullptr);
    case Tab::Sphere:
        if (!f.normalPreview)
            return nullptr;
        return std::make_shared<LightingPreviewPainter>(f.lightingShader, f.normalPreview,
                                                        lightSlots(f));
    case Tab::Maps:
        if (!f.heightPlane || !f.heightPlaneCurrent() || !f.surfaceShaders[std::size_t(f.shownMap)])
            return nullptr; // the plane is being picked, or the programs are still to come
        return std::make_shared<SurfaceMapPainter>(f.surfaceShaders[std::size_t(f.shownMap)],
                                                   f.heightPlane, f.shownMap, f.maps,
                                                   f.generator.seamless);
    case Tab::Height:
        break;
    }
    return std::make_shared<DisplacementShaderPainter>(f.displacementShader, f.heightImage,
                                                       f.heightView, framed_->paintedView());
}

void MainScreen::refreshStage(const StudioFields& f, bool shadersReady) {
    tabs_->setActive(int(f.activeTab));
    footerText_->setText(footerDescription(f.activeTab));
    QWidget* page = !shadersReady ? loadingPage_ : !f.heightImage ? emptyPage_ : canvasPage_;
    viewportPages_->setCurrentWidget(page);
    const bool zoomable = page == canvasPage_ && f.activeTab != Tab::Sphere;
    // The source, not the height image: a photo prep run keeps the artist's close look.
    framed_->setMapContent(f.sourceImage.get(), f.heightImage ? f.heightImage->size() : QSize(),
                           zoomable);
    if (page == canvasPage_) {
        PainterRef painter = buildPainterForTab(f);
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
    if (f.heightImage) {
        QString text = renderBadgeText(f);
        const MapView view = framed_->paintedView();
        if (zoomable && (!view.atFit() || view.tiled))
            text += QStringLiteral(" · ") + mapViewLabel(view, framed_->fitTexelPixels());
        badge_->setText(text);
        badge_->move(12, viewport_->height() - 12 - badge_->height());
    }
}

void MainScreen::showReference(const ExampleAsset& example) {
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("ReferenceViewer"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    const QString title = example.labelText() + QStringLiteral(" \u2014 reference");
    dialog->setWindowTitle(title);
    dialog->setStyleSheet(QStringLiteral("QDialog#ReferenceViewer { background: %1; border: 1px "
                                         "solid %2; border-radius: 14px; }")
                              .arg(palette::raised.name(), palette::control.name()));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(18, 14, 18, 16);
    column->setSpacing(10);
    auto* top = new QHBoxLayout;
    auto* heading = elidedLabel(title, palette::text, 15, QFont::DemiBold, dialog);
    heading->setObjectName(QStringLiteral("ReferenceTitle"));
    top->addWidget(heading, 1);
    auto* close = new QToolButton(dialog);
    close->setObjectName(QStringLiteral("ReferenceClose"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, dialog, &QDialog::reject);
    top->addWidget(close);
    column->addLayout(top);

    // The content is at most 620 × 660 and the viewer keeps 24 from the window's edges; the
    // image takes what the margins, the title and the caption leave.
    constexpr int kEdge = 24;
    const QMargins margins = column->contentsMargins();
    const QSize room = window()->size() - QSize(2 * kEdge, 2 * kEdge);
    const QSize limit(std::max(1, std::min(620, room.width() - margins.left() - margins.right())),
                      std::max(1, std::min(660, room.height() - margins.top() - margins.bottom()) -
                                      80)); // 80: the title, the caption and their gaps
    dialog->setMaximumSize(room);
    QImageReader reader(QStringLiteral(":/") + example.pathText());
    QSize size = reader.size();
    if (size.isValid() && (size.width() > limit.width() || size.height() > limit.height()))
        size.scale(limit, Qt::KeepAspectRatio);
    auto* image = new QLabel(dialog);
    image->setObjectName(QStringLiteral("ReferenceImage"));
    const qreal dpr = devicePixelRatioF();
    if (size.isValid())
        reader.setScaledSize(size * dpr);
    QImage img = reader.read();
    if (!img.isNull()) {
        QPixmap rounded(img.size());
        rounded.fill(Qt::transparent);
        QPainter p(&rounded);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rounded.rect()), 10 * dpr, 10 * dpr);
        p.setClipPath(clip);
        p.drawImage(0, 0, img);
        p.end();
        rounded.setDevicePixelRatio(dpr);
        image->setPixmap(rounded);
    }
    image->setAlignment(Qt::AlignCenter);
    column->addWidget(image, 1);
    auto* caption = textLabel(QStringLiteral("Bundled reference normal map."), palette::faintText,
                              11, QFont::Normal, dialog);
    caption->setObjectName(QStringLiteral("ReferenceCaption"));
    column->addWidget(caption);
    // Centred on the window, so its margins are kept whatever the window's size.
    dialog->adjustSize();
    QRect placed(QPoint(), dialog->size());
    placed.moveCenter(QRect(window()->mapToGlobal(QPoint()), window()->size()).center());
    dialog->move(placed.topLeft());
    dialog->open();
}

void MainScreen::showHelp() {
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("QuickTour"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Quick tour"));
    dialog->setModal(true);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);

    auto* title =
        textLabel(QStringLiteral("Quick tour"), palette::text, 20, QFont::DemiBold, dialog);
    title->setObjectName(QStringLiteral("QuickTourTitle"));
    column->addWidget(title);

    const QString body =
        QStringList{
            QStringLiteral("1. Load a height map or a standard colour image."),
            QStringLiteral("2. Adjust photo prep, bump strength and filter scale."),
            QStringLiteral("3. Compare OpenGL and DirectX output."),
            QStringLiteral("4. Use the 3D tab to test the surface under a moving light."),
            QStringLiteral("5. Export the normal or height map as a PNG."),
            QString(),
            QStringLiteral("Ctrl+Z undoes a setting change, Ctrl+Shift+Z or Ctrl+Y redoes it."),
            QStringLiteral("Wheel over the normal, material or height view zooms; drag pans "
                           "(middle button or Space+drag on the material view). Double-click "
                           "or 0 fits the view, 1 shows it at 1:1, + and - zoom; with the view "
                           "clicked (or reached with Tab) the arrow keys pan."),
            QString(),
            // The examples' AO and roughness images were made elsewhere; say where ours come from.
            QStringLiteral("Roughness and AO maps in the examples are reference inputs; the Maps "
                           "tab makes AO, curvature, roughness and ORM maps from your image."),
        }
            .join(QLatin1Char('\n'));
    auto* text = textLabel(body, palette::text, 13, QFont::Normal, dialog);
    text->setObjectName(QStringLiteral("QuickTourBody"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFixedWidth(430);
    column->addWidget(text);

    auto* buttons = new QDialogButtonBox(dialog);
    // The look is chosen before the box styles the button: a property set afterwards is not
    // seen by the style sheet, and the button would stay filled.
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("QuickTourClose"));
    close->setProperty("variant", QStringLiteral("text"));
    close->setCursor(Qt::PointingHandCursor);
    buttons->addButton(close, QDialogButtonBox::RejectRole);
    // Every setting of the sidebar and the stage's view back to the defaults, in the kept file
    // too; Ctrl+Z brings the settings back.
    auto* reset = new QPushButton(QStringLiteral("Reset settings"));
    reset->setObjectName(QStringLiteral("ResetSettings"));
    reset->setProperty("variant", QStringLiteral("text"));
    reset->setCursor(Qt::PointingHandCursor);
    reset->setToolTip(QStringLiteral("Every setting back to its default (Ctrl+Z undoes it)"));
    buttons->addButton(reset, QDialogButtonBox::ResetRole);
    connect(reset, &QPushButton::clicked, this, [this, dialog] {
        state_->resetSettings();
        state_->showMessage(QStringLiteral("Settings reset to their defaults"));
        dialog->accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    dialog->open();
}

} // namespace veltrane
