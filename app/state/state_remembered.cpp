// The settings and view kept between runs: read once at the start, written as they settle.
#include "main_screen_state.h"
#include "remembered_work.h"

#include <QDir>
#include <QSettings>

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
    checkSettingsKept();
}

void MainScreenState::checkSettingsKept() {
    if (settingsLossSaid_)
        return;
    QString store = platform_.history ? platform_.history->unwritableStore() : QString();
    if (store.isEmpty() && platform_.remembered &&
        platform_.remembered->status() != QSettings::NoError)
        store = platform_.remembered->fileName();
    if (store.isEmpty())
        return;
    settingsLossSaid_ = true;
    showMessage(QStringLiteral("Settings will not be kept after Veltrane closes: %1 cannot be "
                               "written.")
                    .arg(QDir::toNativeSeparators(store)));
}

void MainScreenState::resetSettings() {
    if (platform_.remembered) {
        forgetRememberedWork(*platform_.remembered);
        checkSettingsKept();
    }
    saved_ = RememberedWork{};
    const Settings before = f_;
    restoreSettings(Settings{});
    history_.record(before, f_);
    // The view stays where the user is looking (the tab, the map it shows): a reset, and the
    // undo that brings the settings back, are about the settings, not about where one looks.
    setState([](StudioFields& f) { f.examplesFolded = {false, false}; });
    if (saveTimer_)
        saveTimer_->stop();
}

} // namespace veltrane
