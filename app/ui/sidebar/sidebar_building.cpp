// The sidebar: every setting of the studio, the sources and the exports, in panels that follow
// the active tab. Tables drive the sliders and switches.
#include "elided_label.h"
#include "main_screen.h"
#include "maps/map_table.h"
#include "palette.h"
#include "platform/images/image_formats.h"
#include "settings/presets.h"
#include "settings/settings_table.h"
#include "sidebar/chip.h"
#include "sidebar/example_grid.h"
#include "sidebar/flow_layout.h"
#include "sidebar/folding_subhead.h"
#include "sidebar/panel.h"
#include "sidebar/sidebar_blocks.h"
#include "sidebar/sidebar_widgets.h"
#include "sidebar/slider_row.h"
#include "sidebar/slider_value_editor.h"
#include "sidebar/studio_slider.h"
#include "sidebar/switch_row.h"
#include "stage/stage_display.h"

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

QWidget* flowRow(QWidget* parent, FlowLayout** layout, int spacing = 8) {
    auto* row = new QWidget(parent);
    *layout = new FlowLayout(row, spacing);
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
    p.setHeightForWidth(true);
    row->setSizePolicy(p);
    return row;
}

QIcon folderOpenIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath back;
    back.moveTo(4, 25);
    back.lineTo(4, 8);
    back.lineTo(12, 8);
    back.lineTo(15, 11);
    back.lineTo(25, 11);
    back.lineTo(25, 14);
    p.drawPath(back);
    QPainterPath front;
    front.moveTo(4, 25);
    front.lineTo(9, 15);
    front.lineTo(29, 15);
    front.lineTo(24, 25);
    front.closeSubpath();
    p.drawPath(front);
    return QIcon(pm);
}

// "2048 × 1536", or "8000 × 6000 → 2048 × 1536" when the file was scaled down to fit.
QString sourceSizeText(const StudioFields& f) {
    const auto size = [](QSize s) {
        return QStringLiteral("%1 × %2").arg(s.width()).arg(s.height());
    };
    const QString loaded = size(f.sourceImage->size());
    return f.originalSize.isEmpty() ? loaded
                                    : size(f.originalSize) + QStringLiteral(" → ") + loaded;
}

} // namespace

SliderRow* MainScreen::settingSlider(const NumberSetting& def, QWidget* parent) {
    auto* row = new SliderRow(QString::fromUtf8(def.label), def.min, def.max, def.steps, parent);
    row->slider()->setToolTip(QString::fromUtf8(def.tip));
    row->onChanged = [this, &def](double v) {
        if (!rebuilding_)
            state_->setSetting(def, v);
    };
    row->onDragStarted = [this] { state_->beginSettingsGesture(); };
    row->onDragEnded = [this] { state_->endSettingsGesture(); };
    SliderValueEditor::Hooks hooks;
    hooks.valueText = [this, &def] {
        return settingValueText(def.value(state_->fields()), def.decimals);
    };
    // A typed value is taken at the slider's decimals, and only inside its range.
    hooks.enter = [this, &def](double typed) {
        const double v = settingValueText(typed, def.decimals).toDouble();
        if (!def.inRange(v))
            return false;
        state_->setSetting(def, v);
        return true;
    };
    hooks.reset = [this, &def] { state_->setSetting(def, def.defaultValue()); };
    hooks.defaultText = settingValueText(def.defaultValue(), def.decimals);
    hooks.rangeText =
        QStringLiteral("A number from %1 to %2")
            .arg(settingValueText(def.min, def.decimals), settingValueText(def.max, def.decimals));
    new SliderValueEditor(row, std::move(hooks));
    sw_->refreshers.push_back([row, &def](const StudioFields& f) {
        row->setValue(def.value(f), settingValueText(def.value(f), def.decimals));
    });
    return row;
}

SwitchRow* MainScreen::settingSwitch(const SwitchSetting& def, QWidget* parent) {
    auto* row =
        new SwitchRow(QString::fromUtf8(def.label), QString::fromUtf8(def.subtitle), parent);
    row->onToggled = [this, &def](bool on) {
        if (!rebuilding_)
            state_->setSetting(def, on);
    };
    sw_->refreshers.push_back([row, &def](const StudioFields& f) {
        row->setValue(def.value(f));
        if (def.subtitleOn)
            row->setSubtitle(QString::fromUtf8(def.value(f) ? def.subtitleOn : def.subtitle));
    });
    return row;
}

void MainScreen::addSettingSliders(SettingGroup group, QWidget* parent,
                                   const std::function<void(QWidget*)>& add) {
    for (const NumberSetting& def : numberSettings())
        if (def.group == group)
            add(settingSlider(def, parent));
}

void MainScreen::addSettingSwitches(SettingGroup group, QWidget* parent,
                                    const std::function<void(QWidget*)>& add) {
    for (const SwitchSetting& def : switchSettings())
        if (def.group == group && &def != &photoPrepSwitch())
            add(settingSwitch(def, parent));
}

Chip* MainScreen::presetChip(const QString& label, QWidget* parent,
                             const std::function<void()>& apply) {
    auto* chip = new Chip(label, parent);
    connect(chip, &QAbstractButton::clicked, this, apply);
    sw_->presetChips.push_back(chip);
    return chip;
}

void MainScreen::buildSidebarContent() {
    sw_ = std::make_unique<SidebarWidgets>();
    SidebarWidgets& w = *sw_;
    QWidget* host = sidebarColumn_->parentWidget();
    w.panels[0] = buildSourcePanel(host);
    w.panels[1] = buildQuickPresetPanel(host);
    w.panels[2] = buildPhotoPanel(host);
    w.panels[3] = buildDetailPanel(host);
    w.panels[4] = buildLightingPanel(host);
    w.panels[5] = buildHeightViewPanel(host);
    w.panels[6] = buildMapsPanel(host);
    w.panels[7] = buildExportPanel(host);
    for (Panel* panel : w.panels)
        sidebarColumn_->insertWidget(sidebarColumn_->count() - 1, panel);
}

Panel* MainScreen::buildSourcePanel(QWidget* host) {
    SidebarWidgets& w = *sw_;
    auto* source = new Panel(QStringLiteral("Source"), QStringLiteral("load or pick"), host);
    FlowLayout* buttons = nullptr;
    QWidget* buttonRow = flowRow(source, &buttons);
    auto* load = new QPushButton(folderOpenIcon(), QStringLiteral("Load image"), buttonRow);
    load->setObjectName(QStringLiteral("LoadImage"));
    load->setToolTip(QStringLiteral("Open a %1 file (Ctrl+O)").arg(imageFormatList()));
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
    const std::span<const ExampleAsset> lists[2] = {kTextureExamples, kPhotoExamples};
    const char* heads[2][2] = {{"Example textures", "built in"},
                               {"Standard image examples", "colour / photo"}};
    for (int i = 0; i < 2; ++i) {
        w.gridHeads[i] = new FoldingSubhead(QString::fromUtf8(heads[i][0]),
                                            QString::fromUtf8(heads[i][1]), source);
        w.gridHeads[i]->setObjectName(QStringLiteral("ExamplesHead%1").arg(i));
        source->add(w.gridHeads[i]);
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
    return source;
}

// Chips that apply and never stay selected.
Panel* MainScreen::buildQuickPresetPanel(QWidget* host) {
    auto* quick = new Panel(QStringLiteral("Quick presets"), {}, host);
    FlowLayout* chips = nullptr;
    QWidget* chipRow = flowRow(quick, &chips, 6);
    for (const QuickPreset& p : kQuickPresets)
        chips->addWidget(presetChip(QString::fromUtf8(p.chipLabel), chipRow, [this, &p] {
            state_->applyPreset(QString::fromUtf8(p.name));
        }));
    quick->add(chipRow);
    return quick;
}

Panel* MainScreen::buildPhotoPanel(QWidget* host) {
    SidebarWidgets& w = *sw_;
    auto* photo =
        new Panel(QStringLiteral("Photo → normal"), QStringLiteral("standard images"), host);
    w.photoPrep = settingSwitch(photoPrepSwitch(), photo);
    photo->add(w.photoPrep);
    w.photoControls = new QWidget(photo);
    auto* column = new QVBoxLayout(w.photoControls);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(8);
    FlowLayout* chips = nullptr;
    QWidget* chipRow = flowRow(w.photoControls, &chips, 6);
    for (const PhotoPreset& p : kPhotoPresets)
        chips->addWidget(presetChip(QString::fromUtf8(p.name), chipRow, [this, &p] {
            state_->applyPhotoPreset(QString::fromUtf8(p.name));
        }));
    column->addWidget(chipRow);
    const auto add = [column](QWidget* row) { column->addWidget(row); };
    addSettingSliders(SettingGroup::PhotoPrep, w.photoControls, add);
    addSettingSwitches(SettingGroup::PhotoPrep, w.photoControls, add);
    photo->add(w.photoControls);
    return photo;
}

QComboBox* MainScreen::buildHeightSourceBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("HeightSource"));
    box->setToolTip(QStringLiteral("Which channel of the image carries height"));
    for (const ChannelChoice& c : channelChoices())
        box->addItem(QString::fromUtf8(c.label), int(c.channel));
    box->setStyleSheet(
        QStringLiteral(
            "QComboBox { background: %1; color: %2; border: 1px solid %3; "
            "border-radius: 7px; padding: 4px 10px; min-width: 120px; }"
            "QComboBox:focus { border: 2px solid %6; padding: 3px 9px; }"
            "QComboBox::drop-down { border: none; width: 20px; }"
            "QComboBox::down-arrow { image: url(:/assets/chevron-down.svg); width: 12px; "
            "height: 12px; }"
            "QComboBox QAbstractItemView { background: %4; color: %2; "
            "selection-background-color: %5; border: 1px solid %3; }")
            .arg(palette::surface.name(), palette::text.name(), palette::control.name(),
                 palette::raised.name(), palette::accent.name(), palette::focusRing.name()));
    connect(box, &QComboBox::activated, this, [this, box](int index) {
        if (rebuilding_ || index < 0)
            return;
        const QVariant value = box->itemData(index);
        if (!value.isValid())
            return;
        state_->setHeightSource(Channel(value.toInt()));
    });
    return box;
}

Panel* MainScreen::buildDetailPanel(QWidget* host) {
    SidebarWidgets& w = *sw_;
    auto* detail = new Panel(QStringLiteral("Height & detail"), {}, host);
    auto* sourceRow = new QWidget(detail);
    auto* sourceLayout = new QHBoxLayout(sourceRow);
    sourceLayout->setContentsMargins(0, 0, 0, 0);
    auto* sourceLabel = new QLabel(QStringLiteral("Height source"), sourceRow);
    QPalette muted = sourceLabel->palette();
    muted.setColor(QPalette::WindowText, palette::mutedText);
    sourceLabel->setPalette(muted);
    sourceLayout->addWidget(sourceLabel, 1);
    w.heightSource = buildHeightSourceBox(sourceRow);
    sourceLayout->addWidget(w.heightSource);
    detail->add(sourceRow);
    const auto add = [detail](QWidget* row) { detail->add(row); };
    addSettingSliders(SettingGroup::Generator, detail, add);
    auto* kernelTitle = new QLabel(QStringLiteral("Detail filter scale"), detail);
    kernelTitle->setPalette(muted);
    detail->add(kernelTitle);
    FlowLayout* kernels = nullptr;
    QWidget* kernelRow = flowRow(detail, &kernels, 6);
    for (const KernelChoice& k : kernelChoices()) {
        auto* chip = new Chip(QString::fromUtf8(k.label), kernelRow);
        chip->setToolTip(QStringLiteral("Sobel kernel size: larger kernels give softer normals"));
        const Kernel kernel = k.kernel;
        connect(chip, &QAbstractButton::clicked, this,
                [this, kernel] { state_->setKernel(kernel); });
        kernels->addWidget(chip);
        w.kernelChips.push_back({chip, kernel});
    }
    detail->add(kernelRow);
    addSettingSwitches(SettingGroup::Generator, detail, add);
    return detail;
}

Panel* MainScreen::buildLightingPanel(QWidget* host) {
    auto* lighting = new Panel(QStringLiteral("Lighting preview"), {}, host);
    const auto add = [lighting](QWidget* row) { lighting->add(row); };
    addSettingSliders(SettingGroup::Lighting, lighting, add);
    const SwitchSetting* autoRotate = findSwitchSetting(QStringLiteral("auto-rotate-light"));
    const SwitchSetting* surfaceShading = findSwitchSetting(QStringLiteral("use-surface-maps"));
    for (const SwitchSetting& def : switchSettings()) {
        if (def.group != SettingGroup::Lighting)
            continue;
        SwitchRow* row = settingSwitch(def, lighting);
        if (&def == autoRotate)
            sw_->autoRotate = row; // its subtitle names the view of the tab
        if (&def == surfaceShading)
            sw_->surfaceShading = row;
        add(row);
    }
    return lighting;
}

Panel* MainScreen::buildHeightViewPanel(QWidget* host) {
    auto* height = new Panel(QStringLiteral("Displacement / height"), {}, host);
    const auto add = [height](QWidget* row) { height->add(row); };
    addSettingSliders(SettingGroup::HeightView, height, add);
    addSettingSwitches(SettingGroup::HeightView, height, add);
    return height;
}

Panel* MainScreen::buildExportPanel(QWidget* host) {
    SidebarWidgets& w = *sw_;
    auto* exporting = new Panel(QStringLiteral("Export"), QStringLiteral("PNG"), host);
    exporting->add(buildExport16Switch(exporting));
    FlowLayout* exportButtons = nullptr;
    QWidget* exportRow = flowRow(exporting, &exportButtons);
    w.exportNormal = new QPushButton(QStringLiteral("Normal PNG"), exportRow);
    w.exportNormal->setObjectName(QStringLiteral("ExportNormal"));
    w.exportNormal->setToolTip(QStringLiteral("Save the normal map at full size (Ctrl+E)"));
    w.exportHeight = new QPushButton(QStringLiteral("Height PNG"), exportRow);
    w.exportHeight->setObjectName(QStringLiteral("ExportHeight"));
    w.exportHeight->setProperty("variant", QStringLiteral("outlined"));
    w.exportHeight->setToolTip(QStringLiteral("Save the height map at full size (Ctrl+Shift+E)"));
    w.exportAll = new QPushButton(QStringLiteral("Export all"), exportRow);
    w.exportAll->setObjectName(QStringLiteral("ExportAll"));
    w.exportAll->setProperty("variant", QStringLiteral("outlined"));
    w.exportAll->setToolTip(QStringLiteral("Save the %1 maps into a folder")
                                .arg(mapList([](const MapRow& row) { return row.inExportAll; },
                                             &MapRow::name, QStringLiteral(" and "))));
    connect(w.exportAll, &QPushButton::clicked, this, [this] { state_->exportAllMaps(); });
    for (QPushButton* b : {w.exportNormal, w.exportHeight, w.exportAll}) {
        b->setCursor(Qt::PointingHandCursor);
        exportButtons->addWidget(b);
    }
    connect(w.exportNormal, &QPushButton::clicked, this, [this] { requestExport(true); });
    connect(w.exportHeight, &QPushButton::clicked, this, [this] { requestExport(false); });
    exporting->add(exportRow);
    w.exportSummary = elidedLabel(QString(), palette::faintText, 11, QFont::Normal, exporting);
    w.exportSummary->setObjectName(QStringLiteral("ExportSummary"));
    exporting->add(w.exportSummary);
    return exporting;
}

// Which panels, photo prep rows and example grids show, with the list kept still around them.
void MainScreen::refreshSidebarPanels(const StudioFields& f) {
    SidebarWidgets& w = *sw_;
    const Tab tab = f.activeTab;
    const bool shown[8] = {
        true, true, true, tab != Tab::Height, isLitTab(tab), tab == Tab::Height, tab == Tab::Maps,
        true};
    std::vector<QWidget*> staying;
    int oldSet = 0, newSet = 0; // which of the tab's own panels show, as bits
    for (int i = 0; i < 8; ++i) {
        const bool was = w.panels[i]->isVisibleTo(sidebar_);
        oldSet |= int(was) << i;
        newSet |= int(shown[i]) << i;
        if (was && shown[i])
            staying.push_back(w.panels[i]);
    }
    const bool photoChanges = w.photoControls->isVisibleTo(sidebar_) != f.photoPrep.enabled;
    QWidget* folding = nullptr; // the head of a grid that folds or unfolds now
    for (int i = 0; i < 2; ++i)
        if (w.grids[i]->isVisibleTo(sidebar_) == f.examplesFolded[i])
            folding = w.gridHeads[i];
    const auto apply = [&] {
        for (int i = 3; i < 7; ++i)
            w.panels[i]->setVisible(shown[i]);
        w.photoControls->setVisible(f.photoPrep.enabled);
        for (int i = 0; i < 2; ++i) {
            w.grids[i]->setVisible(!f.examplesFolded[i]);
            const QSignalBlocker block(w.gridHeads[i]);
            w.gridHeads[i]->setChecked(!f.examplesFolded[i]);
        }
    };
    if (oldSet != newSet && sidebar_->isVisible()) {
        // Back on a tab: its panels where they were left. A first visit: the first panel that
        // stays keeps its place on screen.
        sidebarPlaces_[oldSet] = sidebarScroll_->verticalScrollBar()->value();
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
}

void MainScreen::refreshSidebar(const StudioFields& f) {
    SidebarWidgets& w = *sw_;
    const Tab tab = f.activeTab;
    refreshSidebarPanels(f);

    if (f.imageName && f.sourceImage)
        // The sizes are what the line tells; a long name gives way to them.
        w.sourceInfo->setText(*f.imageName, QStringLiteral(" · ") + sourceSizeText(f));
    else
        w.sourceInfo->setText(QStringLiteral("No image loaded."));
    const QString selected = f.selectedExample.value_or(QString());
    for (ExampleGrid* g : w.grids)
        g->setSelectedPath(selected);

    for (const auto& refresh : w.refreshers)
        refresh(f);
    w.autoRotate->setSubtitle(tab == Tab::Sphere ? QStringLiteral("Or drag the sphere to aim it")
                                                 : QStringLiteral("Or drag the preview to aim it"));
    w.surfaceShading->setVisible(tab != Tab::Sphere);
    {
        const QSignalBlocker block(w.heightSource);
        w.heightSource->setCurrentIndex(w.heightSource->findData(int(f.generator.heightSource)));
    }
    for (const auto& [chip, kernel] : w.kernelChips)
        chip->setSelected(f.generator.kernel == kernel);
    refreshMapsPanel(f);
    w.exportSummary->setText(
        (f.generator.invertGreen ? QStringLiteral("DirectX") : QStringLiteral("OpenGL")) +
        QStringLiteral(" · ") + kernelLabel(f.generator.kernel) + QStringLiteral(" kernel") +
        (f.photoPrep.enabled ? QStringLiteral(" · photo prep") : QString()) +
        (f.export16Bit ? QStringLiteral(" · 16-bit") : QStringLiteral(" · 8-bit")));
}

std::vector<Panel*> MainScreen::visiblePanels() const {
    std::vector<Panel*> out;
    for (Panel* p : sw_->panels)
        if (p->isVisibleTo(sidebar_))
            out.push_back(p);
    return out;
}

} // namespace veltrane
