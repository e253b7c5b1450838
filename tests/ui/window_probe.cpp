// Starts the studio's window as the program does, on whatever screen it is given, and reports
// where things came out, for window_fit_test. The window's place is kept in SETTINGS (an ini
// file) between runs; with X Y W H the window is then moved and sized there, as a user would,
// before it closes and its place is kept.
//
//   window_probe SETTINGS [X Y W H]
//
// Prints lines of "name x y w h" in logical pixels: the screen's available room, the window's
// frame, its minimum size (x y 0 0), the footer, the sidebar's list and "Export all" once the
// list has been scrolled to it with the wheel.
#include "elided_label.h"
#include "main_screen.h"
#include "support/fake_gpu.h"
#include "support/fake_timers.h"
#include "support/wait.h"
#include "veltrane_app.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QWheelEvent>
#include <cstdio>

using namespace veltrane;

namespace {

void report(const char* name, const QRect& r) {
    std::printf("%s %d %d %d %d\n", name, r.x(), r.y(), r.width(), r.height());
}

QRect onScreen(const QWidget* w) {
    return QRect(w->mapToGlobal(QPoint()), w->size());
}

// Wheel turns over the sidebar's list, as many as bring `target` wholly into its view.
void scrollTo(MainScreen& window, QWidget* target) {
    QScrollArea* list = window.sidebarScroll();
    const QRect view = onScreen(list->viewport());
    for (int turn = 0; turn < 200 && !view.contains(onScreen(target)); ++turn) {
        const QPoint global(view.left() + 4, view.center().y());
        QWidget* under = QApplication::widgetAt(global);
        if (!under)
            under = list->viewport();
        QWheelEvent e(under->mapFromGlobal(QPointF(global)), QPointF(global), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        e.setTimestamp(ulong(1000 + 500 * turn));
        QApplication::sendEvent(under, &e);
        test::settle(5);
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 && args.size() != 6) {
        std::fputs("usage: window_probe SETTINGS [X Y W H]\n", stderr);
        return 2;
    }
    configureApplication(app);
    Platform p = makeDefaultPlatform();
    p.timers = std::make_shared<test::FakeTimerService>();
    p.gpu = std::make_shared<test::FakeGpu>();
    p.history = nullptr;
    p.remembered = std::make_shared<QSettings>(args[1], QSettings::IniFormat);
    int status = 0;
    {
        MainScreen window(p);
        showStudioWindow(window, p.remembered.get());
        if (!QTest::qWaitForWindowExposed(&window) || !test::waitUntil([&] {
                return window.state().fields().heightImage && !window.state().fields().busy;
            })) {
            std::fputs("window_probe: the window did not come up\n", stderr);
            return 1;
        }
        test::settle(100);
        if (args.size() == 6) {
            const QRect wanted(args[2].toInt(), args[3].toInt(), args[4].toInt(), args[5].toInt());
            window.setGeometry(wanted);
            test::waitUntil([&] { return window.geometry() == wanted; }, 5000);
            test::settle(50);
        }
        report("available", window.screen()->availableGeometry());
        report("frame", window.frameGeometry());
        report("minimum", QRect(QPoint(window.minimumWidth(), window.minimumHeight()), QSize()));
        report("footer", onScreen(window.footer()));
        report("list", onScreen(window.sidebarScroll()->viewport()));
        auto* exportAll = window.findChild<QPushButton*>(QStringLiteral("ExportAll"));
        scrollTo(window, exportAll);
        report("exportAll", onScreen(exportAll));
        std::printf("scale %g\n", window.devicePixelRatioF());
        std::fflush(stdout);
        window.close(); // keeps its place, as when the user closes it
    }
    return status;
}
