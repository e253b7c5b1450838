// The studio's window on small and large screens, at scale 1 and 2: the first window and one
// that comes back to its remembered place fit the room the screen has, the minimum size gives way
// on a screen smaller than it, and the footer and "Export all" can be reached. Each run is the
// window_probe program on an X server of its own with the screen of the case.
#include "support/process.h"
#include "veltrane_app.h"

#include <QMap>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable failures.
void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
void PrintTo(const QSize& s, std::ostream* os) {
    *os << s.width() << "x" << s.height();
}
void PrintTo(const QPoint& p, std::ostream* os) {
    *os << "(" << p.x() << ", " << p.y() << ")";
}

namespace {

struct Screen {
    const char* size; // device pixels
    int scale;
};

std::string str(const QRect& r) {
    return ::testing::PrintToString(r);
}

// What the probe reported, by name.
struct Probe {
    QMap<QString, QRect> rects;
    double scale = 0;
    QString err;
    int status = -1;
    QRect operator[](const char* name) const { return rects.value(QString::fromLatin1(name)); }
};

Probe runProbe(const Screen& screen, const QString& settings, const QStringList& place = {}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELTRANE_TEST_SCREEN"), QString::fromLatin1(screen.size));
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(screen.scale));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VELTRANE_OWN_DISPLAY),
                  QStringList{QStringLiteral(VELTRANE_WINDOW_PROBE), settings} + place);
    Probe p;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return p;
    p.status = process.exitCode();
    p.err = QString::fromUtf8(process.readAllStandardError());
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
        const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
        if (f.size() == 5)
            p.rects[f[0]] = QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt());
        else if (f.size() == 2 && f[0] == QLatin1String("scale"))
            p.scale = f[1].toDouble();
    }
    return p;
}

// What holds on any screen: the window inside the room, the footer on it, "Export all" brought
// into the sidebar's view.
void expectReachable(const Probe& p) {
    ASSERT_EQ(p.status, 0) << p.err.toStdString();
    const QRect room = p["available"];
    EXPECT_TRUE(room.contains(p["frame"])) << str(p["frame"]) << " on " << str(room);
    EXPECT_TRUE(p["frame"].contains(p["footer"])) << str(p["footer"]);
    EXPECT_GT(p["footer"].height(), 10);
    EXPECT_TRUE(p["frame"].contains(p["list"])) << str(p["list"]);
    EXPECT_TRUE(p["list"].contains(p["exportAll"]))
        << str(p["exportAll"]) << " in " << str(p["list"]);
}

struct FitCase {
    Screen screen;
    QSize room;   // logical
    QSize window; // the first window
    QSize minimum;
};

class FirstWindow : public ::testing::TestWithParam<FitCase> {};

TEST_P(FirstWindow, FitsTheScreenWithItsFooterAndExportAllInReach) {
    const FitCase& c = GetParam();
    QTemporaryDir dir;
    const Probe p = runProbe(c.screen, dir.filePath(QStringLiteral("veltrane.conf")));
    expectReachable(p);
    EXPECT_EQ(p.scale, c.screen.scale);
    EXPECT_EQ(p["available"].size(), c.room);
    EXPECT_EQ(p["frame"].size(), c.window);
    EXPECT_EQ(p["minimum"].topLeft(), QPoint(c.minimum.width(), c.minimum.height()));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FirstWindow,
    ::testing::Values(FitCase{{"1600x1000", 1}, {1600, 1000}, {1480, 920}, {960, 600}},
                      FitCase{{"1366x768", 1}, {1366, 768}, {1320, 720}, {960, 600}},
                      FitCase{{"1024x600", 1}, {1024, 600}, {984, 600}, {960, 600}},
                      // A 1920×1080 screen at scale 2 has 960×540 logical pixels to give.
                      FitCase{{"1920x1080", 2}, {960, 540}, {960, 540}, {960, 540}},
                      FitCase{{"2560x1440", 2}, {1280, 720}, {1240, 680}, {960, 600}},
                      FitCase{{"3840x2160", 2}, {1920, 1080}, {1480, 920}, {960, 600}}),
    [](const auto& info) {
        return std::string(info.param.screen.size) + "_scale" +
               std::to_string(info.param.screen.scale);
    });

// The room a window manager's frame takes (a title bar, thin edges) is left to it.
TEST(MinimumWindowSize, IsTheUsualOneOrAllTheRoomASmallerScreenHas) {
    const QMargins frame(1, 30, 1, 1);
    const struct {
        QRect available;
        QMargins frame;
        QSize minimum;
    } cases[] = {
        {{0, 0, 1600, 1000}, {}, {960, 600}},   {{0, 0, 1366, 768}, frame, {960, 600}},
        {{0, 0, 960, 540}, {}, {960, 540}},     {{0, 0, 1024, 600}, frame, {960, 569}},
        {{0, 27, 960, 513}, frame, {958, 482}}, {{0, 0, 800, 450}, {}, {800, 450}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(veltrane::minimumWindowSize(c.available, c.frame), c.minimum)
            << ::testing::PrintToString(c.available);
}

// Left large on a large screen, opened next on a small one at scale 2; then left at a place of the
// user's on a middle-sized screen, where it comes back as it was.
TEST(RestoredWindow, ComesBackOntoASmallerScreenAndKeepsAPlaceThatFits) {
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("veltrane.conf"));
    const auto at = [](int x, int y, int w, int h) {
        return QStringList{QString::number(x), QString::number(y), QString::number(w),
                           QString::number(h)};
    };
    const Probe large = runProbe({"2560x1440", 1}, settings, at(1000, 480, 1480, 920));
    expectReachable(large);
    EXPECT_EQ(large["frame"], QRect(1000, 480, 1480, 920));

    const Probe small = runProbe({"1920x1080", 2}, settings);
    expectReachable(small);
    EXPECT_EQ(small["frame"], QRect(0, 0, 960, 540));
    EXPECT_EQ(small["minimum"].topLeft(), QPoint(960, 540));

    const Probe left = runProbe({"1366x768", 1}, settings, at(200, 100, 1100, 640));
    expectReachable(left);
    const Probe again = runProbe({"1366x768", 1}, settings);
    expectReachable(again);
    EXPECT_EQ(again["frame"], QRect(200, 100, 1100, 640));
    EXPECT_EQ(again["minimum"].topLeft(), QPoint(960, 600));
}

} // namespace
