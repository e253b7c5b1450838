// The sidebar: every setting of the studio, the sources and the exports, in panels that follow
// the active tab. Tables drive the sliders and switches.
#include "elided_label.h"
#include "example_grid.h"
#include "flow_layout.h"
#include "main_screen.h"
#include "palette.h"
#include "presets.h"
#include "sidebar_blocks.h"
#include "sidebar_widgets.h"
#include "stage_layout.h"
#include "studio_slider.h"
#include "uniforms.h"

#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <span>

namespace veltrane {
namespace {

// Builds the settings column once and then keeps it in step with the state fields. Constant tables
// describe the slider and switch rows; buildSidebarContent turns an entry into a widget whose
// handler writes one field through setState and then runs the entry's follow-up, and it stores a
// refresher that copies the field back into the widget. refreshSidebar runs those refreshers,
// shows the panels of the active tab and holds the scroll place while the layout changes.
// buildSidebarContent has to run first, since it creates the SidebarWidgets that the refresh
// reads. The slider and switch handlers return early while rebuilding_ is set, so a refresh is not
// taken for an edit.
enum class FollowUp { None, PhotoPrep, Generator };

// One slider row as data. The pointer to member lets a single handler and a single refresher serve
// any double field of StudioFields. Entries must have static storage, because the lambdas made in
// makeSlider keep a reference to them.
struct SliderDef {
    const char* label;
    double StudioFields::*field;
    double min, max;
    // Chosen together with the range so that a step is a round number: 0.5 to 10 in 95 divisions
    // is 9.5 / 95 = 0.1. Change one of the three and the step changes too, and the decimals may
    // then hide part of it.
    int divisions;
    int decimals; // 0: rounded to a whole number, half away from zero
    FollowUp follow;
    const char* tip;
};

// The order is the order on screen and the index into photoSliders. buildSidebarContent loops over
// exactly four entries, so a new row also needs that loop and the widget array extended.
constexpr SliderDef kPhotoSliders[] = {
    {"Detail radius", &StudioFields::detailRadius, 1, 32, 31, 0, FollowUp::PhotoPrep,
     "Size of the lighting removed: larger keeps broader shapes"},
    {"Detail amount", &StudioFields::detailAmount, 0, 1, 20, 2, FollowUp::PhotoPrep,
     "How much of the fine detail goes into the height"},
    {"Smoothing", &StudioFields::smoothing, 0, 1, 20, 2, FollowUp::PhotoPrep,
     "Softens noise and print edges"},
    {"Contrast", &StudioFields::photoContrast, 0.5, 3, 50, 2, FollowUp::PhotoPrep,
     "Spreads the prepared heights around mid grey"},
};
// The step of 0.1 matches the single decimal shown. Its follow-up is Generator, so with photo prep
// on a change of strength goes through the photo prep scheduling instead of straight to the
// preview.
constexpr SliderDef kStrengthSlider = {
    "Bump strength",     &StudioFields::bumpStrength,         0.5, 10, 95, 1,
    FollowUp::Generator, "Steepness of the generated normals"};
// FollowUp::None means that the setState call is the whole effect of a change: neither the filter
// nor the normal preview is scheduled from here.
constexpr SliderDef kLightSliders[] = {
    {"Shininess", &StudioFields::shininess, 8, 128, 120, 0, FollowUp::None,
     "Specular exponent: higher is a tighter highlight"},
    {"Specular intensity", &StudioFields::specularIntensity, 0, 2, 40, 2, FollowUp::None,
     "Brightness of the highlight"},
};
// Both steps come to 0.05, as 2.8 / 56 and 2.0 / 40, which two decimals show in full.
constexpr SliderDef kHeightSliders[] = {
    {"Depth exponent", &StudioFields::depthExponent, 0.2, 3, 56, 2, FollowUp::None,
     "Above 1 deepens valleys, below 1 lifts them"},
    {"Contrast boost", &StudioFields::contrastBoost, 0.5, 2.5, 40, 2, FollowUp::None,
     "Spreads heights around mid grey"},
};

// The switch counterpart of SliderDef, bound to a bool field. The same lifetime rule holds:
// makeSwitch keeps a reference to the entry in its lambdas.
struct SwitchDef {
    const char* title;
    const char* subtitle;
    const char* subtitleOn; // null: the same subtitle either way
    bool StudioFields::*field;
    FollowUp follow;
};

// The follow-up runs when the switch goes off as well as on, so schedulePhotoPrep has to cope with
// both values of photoPrepEnabled.
constexpr SwitchDef kPhotoPrepSwitch = {"Enable photo prep",
                                        "Remove broad lighting from colour images", nullptr,
                                        &StudioFields::photoPrepEnabled, FollowUp::PhotoPrep};
constexpr SwitchDef kPhotoInvertSwitch = {"Invert height", "Swap peaks and valleys", nullptr,
                                          &StudioFields::photoInvert, FollowUp::PhotoPrep};
// Used by index for three rows. The green entry is the one here with a second subtitle: its text
// names the convention that the current value gives, OpenGL when off and DirectX when on.
constexpr SwitchDef kGeneratorSwitches[] = {
    {"Invert red (X axis)", "Flip the horizontal gradient", nullptr, &StudioFields::invertRed,
     FollowUp::Generator},
    {"Invert green (Y axis)", "OpenGL standard (Y+)", "DirectX standard (Y\u2212)",
     &StudioFields::invertGreen, FollowUp::Generator},
    {"Seamless tiling", "Wrap edge gradients infinitely", nullptr, &StudioFields::seamless,
     FollowUp::Generator},
};
// The second subtitle stays null because refreshSidebar words this row's subtitle itself,
// depending on the tab.
constexpr SwitchDef kAutoRotateSwitch = {"Auto-rotate light", "Or drag the preview to aim it",
                                         nullptr, &StudioFields::autoRotateLight, FollowUp::None};
constexpr SwitchDef kExport16Switch = {"Export 16-bit", "8 bits per channel", "16 bits per channel",
                                       &StudioFields::export16Bit, FollowUp::None};
constexpr SwitchDef kInvertHeightSwitch = {"Invert height map", "Swap peaks and valleys", nullptr,
                                           &StudioFields::invertHeightMap, FollowUp::None};

// The label is what the chip shows, the name is the key that applyPreset compares with the preset
// table. A name that matches no preset leaves the state untouched, without any message, so the two
// tables must agree.
struct ChipDef {
    const char* label;
    const char* name;
};
constexpr ChipDef kQuickChips[] = {
    {"Default (OpenGL)", "Default"},      {"DirectX / Unreal", "DirectX"},
    {"Fine Detail", "Fine Detail"},       {"Deep Surface", "Deep Surface"},
    {"Seamless Tiled", "Seamless Tiled"},
};
// The scale is stored in filterScale and later compared with == to find the selected chip. That
// works because 1, 2 and 3 are exact as doubles.
constexpr struct {
    const char* label;
    double scale;
} kKernelChips[] = {{"Fine 3×3", 1}, {"Medium 5×5", 2}, {"Soft 7×7", 3}};

// The position is the stored value: the combo box attaches the index as item data and it ends up
// in heightSource. Reordering the names would change the meaning of existing values, such as those
// in the presets.
constexpr const char* kChannels[] = {"Luminance", "Red channel", "Green channel", "Blue channel",
                                     "Alpha channel"};

// Handles 0, 1 or 2 decimals. Any value other than 0 and 1 is rounded at a scale of 100, so a
// table entry with 3 decimals would show a last digit of zero.
QString valueText(double v, int decimals) {
    if (decimals == 0)
        return QString::number(roundHalfAway(v));
    // Half away from zero at the shown precision, as every value text of the studio.
    const double scale = decimals == 1 ? 10 : 100;
    // Rounding happens before formatting, so the formatter has no tie left to decide: 0.125 with
    // two decimals becomes 12.5, then 13, then "0.13".
    return QString::number(double(roundHalfAway(v * scale)) / scale, 'f', decimals);
}

// "2048 × 1536", or "8000 × 6000 → 2048 × 1536" when the file was scaled down to fit.
QString sourceSizeText(const StudioFields& f) {
    // Expects f.sourceImage to be set, as it is dereferenced below without a test; refreshSidebar
    // checks it before calling.
    const auto size = [](QSize s) {
        return QStringLiteral("%1 × %2").arg(s.width()).arg(s.height());
    };
    // An empty originalSize stands for a file loaded at its own size, in which case there is a
    // single size to show and no arrow.
    const QString loaded = size(f.sourceImage->size());
    return f.originalSize.isEmpty() ? loaded
                                    : size(f.originalSize) + QStringLiteral(" → ") + loaded;
}

// Hands back two things: the row widget as the result, to be placed in a panel, and its layout
// through the pointer, to be filled by the caller.
QWidget* flowRow(QWidget* parent, FlowLayout** layout, int spacing = 8) {
    auto* row = new QWidget(parent);
    *layout = new FlowLayout(row, spacing);
    // The height of a wrapping row depends on its width. Without the height-for-width flag the
    // parent layout would not ask for it, and chips that wrap to a second line could be cut off.
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
    p.setHeightForWidth(true);
    row->setSizePolicy(p);
    return row;
}

QIcon folderOpenIcon() {
    QPixmap pm(32, 32);
    // A new pixmap has undefined content, so it is cleared to transparent before the strokes go
    // on.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The back of the folder is an open line: up the left side, along the tab at y = 8, down to y
    // = 11 and along the top. The front flap covers the side that is left open.
    QPainterPath back;
    back.moveTo(4, 25);
    back.lineTo(4, 8);
    back.lineTo(12, 8);
    back.lineTo(15, 11);
    back.lineTo(25, 11);
    back.lineTo(25, 14);
    p.drawPath(back);
    // The flap starts at the same corner (4, 25) as the back. Its top edge is shifted 5 to the
    // right, which makes the folder look open.
    QPainterPath front;
    front.moveTo(4, 25);
    front.lineTo(9, 15);
    front.lineTo(29, 15);
    front.lineTo(24, 25);
    front.closeSubpath();
    p.drawPath(front);
    return QIcon(pm);
}

} // namespace

// FollowUp lives in this file's unnamed namespace, so the kind travels as an int and is cast back
// here. Callers write the field first, since what is scheduled works from the state.
void MainScreen::followUp(int kind) {
    switch (FollowUp(kind)) {
    case FollowUp::PhotoPrep:
        state_->schedulePhotoPrep();
        break;
    case FollowUp::Generator:
        state_->onGeneratorChanged();
        break;
    case FollowUp::None:
        break;
    }
}

// Creates the panels in screen order and files them under indexes 0 to 6. refreshSidebar uses the
// same indexes to decide what a tab shows, so a panel inserted in the middle shifts both.
// sidebarColumn_ must already be installed on its widget and end with a stretch.
void MainScreen::buildSidebarContent() {
    sw_ = std::make_unique<SidebarWidgets>();
    SidebarWidgets& w = *sw_;
    QWidget* host = sidebarColumn_->parentWidget();
    auto add = [&](Panel* panel) {
        // Inserts before the last item, which is the stretch added by buildSidebar. The first
        // panel sees a count of 1 and goes to index 0, the second a count of 2 and goes to index
        // 1, so the stretch stays at the bottom.
        sidebarColumn_->insertWidget(sidebarColumn_->count() - 1, panel);
    };

    // Builds the row and wires both directions, but leaves placing it to the caller. The lambdas
    // refer to def itself, so pass a table entry and not a temporary.
    auto makeSlider = [&](const SliderDef& def, QWidget* parent) {
        auto* row =
            new SliderRow(QString::fromUtf8(def.label), def.min, def.max, def.divisions, parent);
        row->slider()->setToolTip(QString::fromUtf8(def.tip));
        row->onChanged = [this, &def](double v) {
            // Ignores value changes made while the interface is being brought up to date;
            // otherwise a refresh could write back into the state and schedule work.
            if (rebuilding_)
                return;
            state_->setState([&](StudioFields& f) { f.*def.field = v; });
            followUp(int(def.follow));
        };
        // The way back from state to widget. The text is made from the stored value rather than
        // the slider position, so a value set by a preset reads correctly even between two steps.
        w.refreshers.push_back([row, &def](const StudioFields& f) {
            row->setValue(f.*def.field, valueText(f.*def.field, def.decimals));
        });
        return row;
    };
    // Same wiring as makeSlider for a bool field, with the subtitle as an extra that can follow
    // the value.
    auto makeSwitch = [&](const SwitchDef& def, QWidget* parent) {
        auto* row =
            new SwitchRow(QString::fromUtf8(def.title), QString::fromUtf8(def.subtitle), parent);
        row->onToggled = [this, &def](bool on) {
            if (rebuilding_)
                return;
            state_->setState([&](StudioFields& f) { f.*def.field = on; });
            followUp(int(def.follow));
        };
        // Rows without a second subtitle keep the one given at construction. This leaves the
        // auto-rotate row free for refreshSidebar to word by tab.
        w.refreshers.push_back([row, &def](const StudioFields& f) {
            row->setValue(f.*def.field);
            if (def.subtitleOn)
                row->setSubtitle(QString::fromUtf8(f.*def.field ? def.subtitleOn : def.subtitle));
        });
        return row;
    };

    // 1. Source.
    auto* source = new Panel(QStringLiteral("Source"), QStringLiteral("load or pick"), host);
    FlowLayout* buttons = nullptr;
    QWidget* buttonRow = flowRow(source, &buttons);
    auto* load = new QPushButton(folderOpenIcon(), QStringLiteral("Load image"), buttonRow);
    load->setObjectName(QStringLiteral("LoadImage"));
    load->setToolTip(QStringLiteral("Open a PNG, JPEG, GIF or BMP file (Ctrl+O)"));
    connect(load, &QPushButton::clicked, this, [this] { state_->pickImage(); });
    auto* brick = new QPushButton(QStringLiteral("Brick"), buttonRow);
    brick->setObjectName(QStringLiteral("BrickButton"));
    brick->setProperty("variant", QStringLiteral("outlined"));
    brick->setToolTip(QStringLiteral("Load the brick height example"));
    connect(brick, &QPushButton::clicked, this, [this] { state_->openExample(kBrickExample); });
    auto* minifig = new QPushButton(QStringLiteral("Minifig"), buttonRow);
    minifig->setObjectName(QStringLiteral("MinifigButton"));
    minifig->setProperty("variant", QStringLiteral("outlined"));
    minifig->setToolTip(QStringLiteral("Load the front photo example with photo prep"));
    connect(minifig, &QPushButton::clicked, this,
            [this] { state_->openExample(kFrontPhotoExample); });
    for (QPushButton* b : {load, brick, minifig}) {
        b->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(b);
    }
    buttons->addWidget(buildRecentFilesButton(buttonRow));
    source->add(buttonRow);
    w.sourceInfo = elidedLabel(QStringLiteral("No image loaded."), palette::mutedText, 11,
                               QFont::Normal, source);
    w.sourceInfo->setObjectName(QStringLiteral("SourceInfo"));
    source->add(w.sourceInfo);
    // Index 0 is textures and index 1 is photos, here as in gridHeads, grids and examplesFolded.
    const std::span<const ExampleAsset> lists[2] = {kTextureExamples, kPhotoExamples};
    const char* heads[2][2] = {{"Example textures", "built in"},
                               {"Standard image examples", "colour / photo"}};
    for (int i = 0; i < 2; ++i) {
        w.gridHeads[i] = new FoldingSubhead(QString::fromUtf8(heads[i][0]),
                                            QString::fromUtf8(heads[i][1]), source);
        w.gridHeads[i]->setObjectName(QStringLiteral("ExamplesHead%1").arg(i));
        source->add(w.gridHeads[i]);
        // A checked head means an open grid while the state stores folded, hence the negation. The
        // toggled signal also fires on setChecked, which is why refreshSidebar blocks signals when
        // it sets the head.
        connect(w.gridHeads[i], &QAbstractButton::toggled, this, [this, i](bool shown) {
            if (rebuilding_)
                return;
            state_->setState([&](StudioFields& f) { f.examplesFolded[i] = !shown; });
        });
        w.grids[i] = new ExampleGrid(lists[i], source);
        source->add(w.grids[i]);
        connect(w.grids[i], &ExampleGrid::exampleClicked, this,
                [this](const ExampleAsset& e) { state_->openExample(e); });
    }
    w.panels[0] = source;
    add(source);

    // 2. Quick presets: chips that apply and never stay selected.
    auto* quick = new Panel(QStringLiteral("Quick presets"), {}, host);
    FlowLayout* chips = nullptr;
    QWidget* chipRow = flowRow(quick, &chips, 6);
    // The capture by reference points into the constant table, not at a loop copy, so it stays
    // valid after the loop.
    for (const ChipDef& c : kQuickChips) {
        auto* chip = new Chip(QString::fromUtf8(c.label), chipRow);
        connect(chip, &QAbstractButton::clicked, this,
                [this, &c] { state_->applyPreset(QString::fromUtf8(c.name)); });
        chips->addWidget(chip);
        w.presetChips.push_back(chip);
    }
    quick->add(chipRow);
    w.panels[1] = quick;
    add(quick);

    // 3. Photo → normal.
    auto* photo =
        new Panel(QStringLiteral("Photo → normal"), QStringLiteral("standard images"), host);
    w.photoPrep = makeSwitch(kPhotoPrepSwitch, photo);
    photo->add(w.photoPrep);
    // Groups the preset chips, the sliders and the invert switch so that one setVisible call hides
    // them together. The enable switch stays outside, or there would be no way to turn photo prep
    // back on from this panel.
    w.photoControls = new QWidget(photo);
    auto* photoColumn = new QVBoxLayout(w.photoControls);
    photoColumn->setContentsMargins(0, 6, 0, 0);
    photoColumn->setSpacing(8);
    FlowLayout* photoChips = nullptr;
    QWidget* photoChipRow = flowRow(w.photoControls, &photoChips, 6);
    for (const PhotoPreset& p : kPhotoPresets) {
        auto* chip = new Chip(QString::fromUtf8(p.name), photoChipRow);
        connect(chip, &QAbstractButton::clicked, this,
                [this, &p] { state_->applyPhotoPreset(QString::fromUtf8(p.name)); });
        photoChips->addWidget(chip);
        w.presetChips.push_back(chip);
    }
    photoColumn->addWidget(photoChipRow);
    for (int i = 0; i < 4; ++i) {
        w.photoSliders[i] = makeSlider(kPhotoSliders[i], w.photoControls);
        photoColumn->addWidget(w.photoSliders[i]);
    }
    w.photoInvert = makeSwitch(kPhotoInvertSwitch, w.photoControls);
    photoColumn->addWidget(w.photoInvert);
    photo->add(w.photoControls);
    w.panels[2] = photo;
    add(photo);

    // 4. Height & detail.
    auto* detail = new Panel(QStringLiteral("Height & detail"), {}, host);
    auto* sourceRow = new QWidget(detail);
    auto* sourceLayout = new QHBoxLayout(sourceRow);
    sourceLayout->setContentsMargins(0, 0, 0, 0);
    auto* sourceLabel = new QLabel(QStringLiteral("Height source"), sourceRow);
    // A copy of the label's palette with a dimmed text colour, used again further down for the
    // filter scale label.
    QPalette muted = sourceLabel->palette();
    muted.setColor(QPalette::WindowText, palette::mutedText);
    sourceLabel->setPalette(muted);
    sourceLayout->addWidget(sourceLabel, 1);
    w.heightSource = new QComboBox(sourceRow);
    w.heightSource->setObjectName(QStringLiteral("HeightSource"));
    w.heightSource->setToolTip(QStringLiteral("Which channel of the image carries height"));
    // The index goes in as item data, so the handler and the refresh look up the value itself and
    // do not depend on row positions.
    for (int i = 0; i < 5; ++i)
        w.heightSource->addItem(QString::fromUtf8(kChannels[i]), i);
    w.heightSource->setStyleSheet(
        QStringLiteral(
            "QComboBox { background: %1; color: %2; border: 1px solid %3; "
            "border-radius: 7px; padding: 4px 10px; min-width: 120px; }"
            "QComboBox::drop-down { border: none; width: 20px; }"
            "QComboBox::down-arrow { image: url(:/assets/chevron-down.svg); width: 12px; "
            "height: 12px; }"
            "QComboBox QAbstractItemView { background: %4; color: %2; "
            "selection-background-color: %5; border: 1px solid %3; }")
            .arg(palette::surface.name(), palette::text.name(), palette::control.name(),
                 palette::raised.name(), palette::accent.name()));
    // The activated signal comes from a user's choice and not from setCurrentIndex, so a refresh
    // does not land here.
    connect(w.heightSource, &QComboBox::activated, this, [this](int index) {
        if (rebuilding_ || index < 0)
            return;
        // An index without data gives an invalid QVariant, which toInt would turn into 0, the
        // luminance channel. The test keeps that from being stored as a choice.
        const QVariant value = sw_->heightSource->itemData(index);
        if (!value.isValid())
            return;
        state_->setState([&](StudioFields& f) { f.heightSource = value.toInt(); });
        state_->onGeneratorChanged();
    });
    sourceLayout->addWidget(w.heightSource);
    detail->add(sourceRow);
    w.strength = makeSlider(kStrengthSlider, detail);
    detail->add(w.strength);
    auto* kernelLabel = new QLabel(QStringLiteral("Detail filter scale"), detail);
    kernelLabel->setPalette(muted);
    detail->add(kernelLabel);
    FlowLayout* kernels = nullptr;
    QWidget* kernelRow = flowRow(detail, &kernels, 6);
    for (int i = 0; i < 3; ++i) {
        w.kernelChips[i] = new Chip(QString::fromUtf8(kKernelChips[i].label), kernelRow);
        w.kernelChips[i]->setToolTip(
            QStringLiteral("Sobel kernel size: larger kernels give softer normals"));
        // Copied into the lambda by value, because this local ends with the loop pass.
        const double scale = kKernelChips[i].scale;
        connect(w.kernelChips[i], &QAbstractButton::clicked, this, [this, scale] {
            state_->setState([&](StudioFields& f) { f.filterScale = scale; });
            state_->onGeneratorChanged();
        });
        kernels->addWidget(w.kernelChips[i]);
    }
    detail->add(kernelRow);
    for (int i = 0; i < 3; ++i) {
        w.generatorSwitches[i] = makeSwitch(kGeneratorSwitches[i], detail);
        detail->add(w.generatorSwitches[i]);
    }
    w.panels[3] = detail;
    add(detail);

    // 5. Lighting preview.
    auto* lighting = new Panel(QStringLiteral("Lighting preview"), {}, host);
    for (int i = 0; i < 2; ++i) {
        w.lightSliders[i] = makeSlider(kLightSliders[i], lighting);
        lighting->add(w.lightSliders[i]);
    }
    w.autoRotate = makeSwitch(kAutoRotateSwitch, lighting);
    lighting->add(w.autoRotate);
    w.panels[4] = lighting;
    add(lighting);

    // 6. Displacement / height.
    auto* height = new Panel(QStringLiteral("Displacement / height"), {}, host);
    for (int i = 0; i < 2; ++i) {
        w.heightSliders[i] = makeSlider(kHeightSliders[i], height);
        height->add(w.heightSliders[i]);
    }
    w.invertHeight = makeSwitch(kInvertHeightSwitch, height);
    height->add(w.invertHeight);
    w.panels[5] = height;
    add(height);

    // 7. Export.
    auto* exporting = new Panel(QStringLiteral("Export"), QStringLiteral("PNG"), host);
    // No pointer to this row is kept; its refresher is enough to keep it up to date.
    exporting->add(makeSwitch(kExport16Switch, exporting));
    FlowLayout* exportButtons = nullptr;
    QWidget* exportRow = flowRow(exporting, &exportButtons);
    w.exportNormal = new QPushButton(QStringLiteral("Normal PNG"), exportRow);
    w.exportNormal->setObjectName(QStringLiteral("ExportNormal"));
    w.exportNormal->setToolTip(QStringLiteral("Save the normal map at full size (Ctrl+E)"));
    w.exportHeight = new QPushButton(QStringLiteral("Height PNG"), exportRow);
    w.exportHeight->setObjectName(QStringLiteral("ExportHeight"));
    w.exportHeight->setProperty("variant", QStringLiteral("outlined"));
    w.exportHeight->setToolTip(QStringLiteral("Save the height map at full size (Ctrl+Shift+E)"));
    QPushButton* both = buildExportBothButton(exportRow);
    for (QPushButton* b : {w.exportNormal, w.exportHeight, both}) {
        b->setCursor(Qt::PointingHandCursor);
        exportButtons->addWidget(b);
    }
    // The flag picks the map: true exports the normal map, false the height map.
    connect(w.exportNormal, &QPushButton::clicked, this, [this] { requestExport(true); });
    connect(w.exportHeight, &QPushButton::clicked, this, [this] { requestExport(false); });
    exporting->add(exportRow);
    w.exportSummary = elidedLabel(QString(), palette::faintText, 11, QFont::Normal, exporting);
    w.exportSummary->setObjectName(QStringLiteral("ExportSummary"));
    exporting->add(w.exportSummary);
    w.panels[6] = exporting;
    add(exporting);
}

// Works in two stages: first it compares what is shown with what the state asks for and changes
// visibility under a scroll hold, then it updates texts and values. The comparison has to come
// before apply, which overwrites the old visibility.
void MainScreen::refreshSidebar(const StudioFields& f) {
    SidebarWidgets& w = *sw_;
    const int tab = f.activeTab;
    // By panel index. Tab 0 adds Height & detail to the four constant panels, tabs 1 and 2 add
    // Lighting preview as well, and tab 3 has Displacement / height instead.
    const bool shown[7] = {
        true, true, true, tab == 0 || tab == 1 || tab == 2, tab == 1 || tab == 2, tab == 3, true};
    std::vector<QWidget*> staying;
    int oldSet = 0, newSet = 0; // which of the tab's own panels show, as bits
    for (int i = 0; i < 7; ++i) {
        // Asks whether the panel would show if the sidebar did. Plain isVisible would be false for
        // the whole set while the window is hidden.
        const bool was = w.panels[i]->isVisibleTo(sidebar_);
        // Bit i stands for panel i. Tab 0 gives 1 + 2 + 4 + 8 + 64 = 79, tabs 1 and 2 give 95, and
        // tab 3 gives 103.
        oldSet |= int(was) << i;
        newSet |= int(shown[i]) << i;
        if (was && shown[i])
            staying.push_back(w.panels[i]);
    }
    const bool photoChanges = w.photoControls->isVisibleTo(sidebar_) != f.photoPrepEnabled;
    QWidget* folding = nullptr; // the head of a grid that folds or unfolds now
    // Visible and folded at once, or hidden and not folded, means that the grid is about to
    // change. If both grids change together, the second head is the one held.
    for (int i = 0; i < 2; ++i)
        if (w.grids[i]->isVisibleTo(sidebar_) == f.examplesFolded[i])
            folding = w.gridHeads[i];
    // Kept as a lambda so that the visibility changes can be handed to holdSidebarPlace and made
    // under its control.
    const auto apply = [&] {
        // Panels 3 to 5 are the ones whose visibility depends on the tab; the entries for the
        // others are constantly true.
        for (int i = 3; i < 6; ++i)
            w.panels[i]->setVisible(shown[i]);
        w.photoControls->setVisible(f.photoPrepEnabled);
        for (int i = 0; i < 2; ++i) {
            w.grids[i]->setVisible(!f.examplesFolded[i]);
            // Keeps setChecked from firing toggled, whose handler would write the fold state
            // again.
            const QSignalBlocker block(w.gridHeads[i]);
            w.gridHeads[i]->setChecked(!f.examplesFolded[i]);
        }
    };
    // Compares panel sets, not tabs: going from tab 1 to tab 2 gives 95 both times, so the scroll
    // position is left alone. While the sidebar is not on screen there is no place to save or
    // keep.
    if (oldSet != newSet && sidebar_->isVisible()) {
        // Back on a tab: its panels where they were left. A first visit: the first panel that
        // stays keeps its place on screen.
        sidebarPlaces_[oldSet] = sidebarScroll_->verticalScrollBar()->value();
        // Places are remembered per panel set, so tabs 1 and 2 share one entry.
        const auto known = sidebarPlaces_.find(newSet);
        if (known != sidebarPlaces_.end())
            holdSidebarPlace(nullptr, apply, known->second);
        else
            holdSidebarPlace(sidebarAnchor(staying), apply);
    } else if (photoChanges || folding) {
        // The switch or the grid's head stays under the pointer.
        holdSidebarPlace(photoChanges ? w.photoPrep : folding, apply);
    } else {
        apply();
    }

    // The image test also protects sourceSizeText, which dereferences the image.
    if (f.imageName && f.sourceImage)
        w.sourceInfo->setText(QStringLiteral("%1 · %2").arg(*f.imageName, sourceSizeText(f)));
    else
        w.sourceInfo->setText(QStringLiteral("No image loaded."));
    const QString selected = f.selectedExample.value_or(QString());
    for (ExampleGrid* g : w.grids)
        g->setSelectedPath(selected);

    // Brings the table-driven rows in line with the state, whatever caused the change: a slider, a
    // preset or a loaded example.
    for (const auto& refresh : w.refreshers)
        refresh(f);
    w.autoRotate->setSubtitle(tab == 2 ? QStringLiteral("Or drag the sphere to aim it")
                                       : QStringLiteral("Or drag the preview to aim it"));
    {
        // An unknown channel makes findData return -1, which clears the selection. The blocker
        // keeps the programmatic change silent.
        const QSignalBlocker block(w.heightSource);
        w.heightSource->setCurrentIndex(w.heightSource->findData(f.heightSource));
    }
    // An exact comparison: a filterScale other than 1, 2 or 3 leaves the three chips unselected.
    for (int i = 0; i < 3; ++i)
        w.kernelChips[i]->setSelected(f.filterScale == kKernelChips[i].scale);
    // Joins the parts that affect the saved files. With invertGreen off, photo prep on and 16-bit
    // on, the line starts with "OpenGL", names the kernel, and ends with "photo prep · 16-bit".
    w.exportSummary->setText(
        (f.invertGreen ? QStringLiteral("DirectX") : QStringLiteral("OpenGL")) +
        QStringLiteral(" · ") + kernelLabel(f.filterScale) + QStringLiteral(" kernel") +
        (f.photoPrepEnabled ? QStringLiteral(" · photo prep") : QString()) +
        (f.export16Bit ? QStringLiteral(" · 16-bit") : QStringLiteral(" · 8-bit")));
}

// Returns the panels in screen order. Panels scrolled out of view count as visible, and the answer
// does not depend on the window being shown.
std::vector<Panel*> MainScreen::visiblePanels() const {
    std::vector<Panel*> out;
    for (Panel* p : sw_->panels)
        if (p->isVisibleTo(sidebar_))
            out.push_back(p);
    return out;
}

} // namespace veltrane
