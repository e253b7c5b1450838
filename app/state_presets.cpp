// Presets and the one follow-up every generator change goes through.
#include "main_screen_state.h"
#include "presets.h"

namespace veltrane {

void MainScreenState::applyPreset(const QString& name) {
    for (const QuickPreset& p : kQuickPresets) {
        if (name != QLatin1String(p.name))
            continue;
        setState([&](StudioFields& f) {
            f.bumpStrength = p.bumpStrength;
            f.invertRed = p.invertRed;
            f.invertGreen = p.invertGreen;
            f.heightSource = p.heightSource;
            f.filterScale = p.filterScale;
            f.seamless = p.seamless;
        });
        onGeneratorChanged();
        return;
    }
}

void MainScreenState::applyPhotoPreset(const QString& name) {
    for (const PhotoPreset& p : kPhotoPresets) {
        if (name != QLatin1String(p.name))
            continue;
        setState([&](StudioFields& f) {
            f.photoPrepEnabled = true;
            f.detailRadius = p.detailRadius;
            f.detailAmount = p.detailAmount;
            f.smoothing = p.smoothing;
            f.photoContrast = p.photoContrast;
            f.photoInvert = p.photoInvert;
        });
        schedulePhotoPrep();
        return;
    }
}

void MainScreenState::onGeneratorChanged() {
    // With photo prep on the filter reads the channel and the edge wrapping itself, and its
    // finished run refreshes the preview.
    if (f_.photoPrepEnabled)
        schedulePhotoPrep();
    else
        scheduleNormalPreview();
}

} // namespace veltrane
