// The settings and view kept between runs: read once at the start, written as they settle.
#include "main_screen_state.h"
#include "remembered_work.h"

namespace veltrane {
namespace {
// Long enough that a slider drag writes once when it stops, short enough that a crash loses
// little.
constexpr int kSaveDelayMs = 600;
} // namespace

void MainScreenState::restoreRemembered() {
    if (!platform_.remembered)
        return;
    const RememberedWork work = readRememberedWork(*platform_.remembered);
    saved_ = work;
    // Before the first load: the load runs the preview, and photo prep when it is on.
    setState([&](StudioFields& f) {
        static_cast<Settings&>(f) = work.settings;
        f.activeTab = work.activeTab;
        f.shownMap = work.shownMap;
        f.examplesFolded = work.examplesFolded;
    });
    saveTimer_ = new QTimer(this);
    saveTimer_->setSingleShot(true);
    saveTimer_->setInterval(kSaveDelayMs);
    connect(saveTimer_, &QTimer::timeout, this, &MainScreenState::saveRemembered);
}

void MainScreenState::saveRemembered() {
    if (!platform_.remembered || !present_)
        return;
    if (saveTimer_)
        saveTimer_->stop();
    const RememberedWork work = rememberedWorkOf(f_);
    if (work == saved_)
        return;
    writeRememberedWork(*platform_.remembered, work);
    saved_ = work;
}

void MainScreenState::resetSettings() {
    if (platform_.remembered)
        forgetRememberedWork(*platform_.remembered);
    saved_ = RememberedWork{};
    const Settings before = f_;
    restoreSettings(Settings{});
    history_.record(before, f_);
    selectTab(Tab::Normal);
    setState([](StudioFields& f) {
        f.shownMap = SurfaceMap::Ao;
        f.examplesFolded = {false, false};
    });
    if (saveTimer_)
        saveTimer_->stop();
}

} // namespace veltrane
