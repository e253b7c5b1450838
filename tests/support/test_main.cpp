// Shared main of every suite: the application its layer needs, then GoogleTest. The ui's suites
// get a QApplication (on an Xvfb of their own under `make test`); the others a QGuiApplication,
// which the test runs on Qt's offscreen platform, with no X server. Settings go to a folder of
// the run's own, never the user's.
#if defined(VELTRANE_TEST_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <sanitizer/lsan_interface.h>

namespace {

// Mesa's driver and its LLVM keep a few blocks to the end and are unloaded before the leak check
// runs, which then cannot tell whose blocks they were. Kept mapped, they keep their names, and
// the sanitizer's suppression file (tools/sanitizers/lsan.supp) can skip exactly them.
class KeepGlDriversMapped : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void*) {
                const char* name = info->dlpi_name;
                if (name && (std::strstr(name, "libLLVM") || std::strstr(name, "_dri.so") ||
                             std::strstr(name, "libgallium")))
                    dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
                return 0;
            },
            nullptr);
    }
};

} // namespace
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir settingsHome;
    if (!settingsHome.isValid())
        return 2;
    qputenv("XDG_CONFIG_HOME", settingsHome.path().toLocal8Bit());
    int status = 0;
    {
        TestApplication app(argc, argv);
        for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
            for (auto scope : {QSettings::UserScope, QSettings::SystemScope})
                QSettings::setPath(format, scope, settingsHome.path());
#if defined(__SANITIZE_ADDRESS__)
        ::testing::UnitTest::GetInstance()->listeners().Append(new KeepGlDriversMapped);
#endif
        status = RUN_ALL_TESTS();
        // Work a last test left in flight (a decode on the pool, the coroutine awaiting it) runs
        // to its end, so nothing is left half-done when the leak checker looks.
        QThreadPool::globalInstance()->waitForDone(30000);
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }
#if defined(__SANITIZE_ADDRESS__)
    // The leak check now, with the application gone and every thread parked, rather than during
    // exit, when the GL driver's threads wind down as the checker tries to stop them (it then
    // fails outright, now and then, on a loaded machine). It exits non-zero on a leak.
    __lsan_do_leak_check();
#endif
    return status;
}
