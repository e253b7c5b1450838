// Notices as the user sees them: the pixels on screen, read back from the X server, hold the whole
// text (every line, every glyph) inside the box with its padding, for short, sixty- and
// hundred-and-twenty-character and multi-line texts, in small and large windows. The suite runs
// twice, the second time at device scale 2.
#include "notice_host.h"
#include "palette.h"
#include "support/fake_assets.h"
#include "support/file_drops.h"
#include "support/modal.h"
#include "support/studio_fixture.h"

#include <QBuffer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <cmath>

namespace veltrane {
namespace {

constexpr int kPadding = 12; // above and below the text, inside the 1-pixel border

// How much of the text colour a pixel holds over the notice's background: 0 to 1.
double inkOf(QRgb px) {
    const auto luma = [](QColor c) {
        return 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
    };
    const double bg = luma(palette::raised), fg = luma(palette::text);
    return std::clamp((luma(QColor(px)) - bg) / (fg - bg), 0.0, 1.0);
}

struct Painted {
    QSize box;         // logical pixels
    int lines = 0;     // bands of text rows
    QRect ink;         // logical pixels, relative to the box
    double inkSum = 0; // in device pixels
};

// The notice as it is on the screen. Text rows are rows with a pixel at least half the text
// colour; a band is a run of them.
Painted paintedNotice(QWidget* window, QLabel* notice) {
    const QRect box(notice->mapTo(window, QPoint()), notice->size());
    const QPoint origin = window->mapToGlobal(box.topLeft());
    QScreen* screen = window->screen();
    const QPoint onScreen = origin - screen->geometry().topLeft();
    const QImage img =
        screen->grabWindow(0, onScreen.x(), onScreen.y(), box.width(), box.height()).toImage();
    const double dpr = img.devicePixelRatio();
    Painted p;
    p.box = box.size();
    // Inside the border and clear of the rounded corners.
    const int inset = int(std::ceil(2 * dpr));
    int firstRow = -1, lastRow = -1, left = img.width(), right = -1;
    bool inBand = false;
    for (int y = inset; y < img.height() - inset; ++y) {
        bool textRow = false;
        for (int x = int(8 * dpr); x < img.width() - int(8 * dpr); ++x) {
            const double ink = inkOf(img.pixel(x, y));
            p.inkSum += ink;
            if (ink >= 0.5) {
                textRow = true;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (textRow) {
            if (firstRow < 0)
                firstRow = y;
            lastRow = y;
            if (!inBand)
                ++p.lines;
        }
        inBand = textRow;
    }
    if (firstRow >= 0)
        p.ink = QRect(QPoint(int(left / dpr), int(firstRow / dpr)),
                      QPoint(int(right / dpr), int(lastRow / dpr)));
    return p;
}

// The same text drawn on one unbounded line at the same scale: the ink every glyph leaves.
double inkOfWholeText(const QLabel* notice, double dpr) {
    QString oneLine = notice->text();
    oneLine.replace(u'\n', u' ');
    const QFontMetrics fm(notice->font());
    QImage img(QSize(fm.horizontalAdvance(oneLine) + 40, fm.lineSpacing() + 20) * dpr,
               QImage::Format_RGB32);
    img.setDevicePixelRatio(dpr);
    img.fill(palette::raised);
    {
        QPainter p(&img);
        p.setFont(notice->font());
        p.setPen(palette::text);
        p.drawText(QPointF(20, 10 + fm.ascent()), oneLine);
    }
    double sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            sum += inkOf(img.pixel(x, y));
    return sum;
}

class Notices : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        test::ensureStudioTheme();
        // The brick example cannot be read: the studio starts with no image and says why.
        assets->missing.insert(kBrickExample.pathText());
        Platform p = makeDefaultPlatform();
        p.timers = timers;
        p.gpu = gpu;
        p.assets = assets;
        p.history = nullptr;
        screen = std::make_unique<MainScreen>(p);
        screen->resize(1400, 900);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        ASSERT_TRUE(test::waitUntil([&] { return !current().isEmpty(); }));
    }

    QString current() const {
        QLabel* n = screen->notices().current();
        return n ? n->text() : QString();
    }
    // Waits for `text`, lets it paint, and checks what the screen shows.
    void expectWhole(const QString& text, int atLeastLines) {
        ASSERT_TRUE(test::waitUntil([&] { return current() == text; })) << current().toStdString();
        QLabel* notice = screen->notices().current();
        test::settle(60);
        const Painted p = paintedNotice(screen.get(), notice);
        const QFontMetrics fm(notice->font());
        const double dpr = screen->devicePixelRatioF();
        SCOPED_TRACE(QStringLiteral("%1 characters, window %2×%3, scale %4")
                         .arg(text.size())
                         .arg(screen->width())
                         .arg(screen->height())
                         .arg(dpr)
                         .toStdString());
        EXPECT_GE(p.lines, atLeastLines);
        // As tall as its lines and the padding, and no taller.
        const int needed = p.lines * fm.lineSpacing() + 2 * kPadding + 2;
        EXPECT_GE(p.box.height(), needed);
        EXPECT_LE(p.box.height(), needed + 3);
        // Every glyph is there: as much ink as the text drawn unbounded.
        EXPECT_NEAR(p.inkSum / inkOfWholeText(notice, dpr), 1.0, 0.04);
        // The text keeps its padding on every side.
        EXPECT_GE(p.ink.top(), kPadding - 2);
        EXPECT_LE(p.ink.bottom(), p.box.height() - kPadding + 1);
        EXPECT_GE(p.ink.left(), 17);
        EXPECT_LE(p.ink.right(), p.box.width() - 18);
        // Wrapped at the line of about sixty characters, and on the window.
        EXPECT_LE(p.box.width(), fm.horizontalAdvance(QString(60, u'x')) + 2 * 18 + 4);
        const QRect r = notice->geometry();
        EXPECT_GE(r.left(), 0);
        EXPECT_LE(r.right(), screen->width() - 1);
        EXPECT_GE(r.top(), 0);
    }
    // Scrolls the sidebar to `button` and clicks it.
    void click(const QString& button) {
        auto* b = test::need<QWidget>(screen, button);
        screen->sidebarScroll()->ensureWidgetVisible(b);
        test::settle();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // "Normal PNG", then the real save dialog: the name typed, Enter.
    void saveAs(const QString& name) {
        bool answered = false;
        test::whenModal<QFileDialog>(
            [&](QFileDialog* d) {
                d->setDirectory(dir.path());
                auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                edit->setFocus();
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Backspace);
                QTest::keyClicks(edit, name);
                QTest::keyClick(edit, Qt::Key_Return);
            },
            &answered);
        click(QStringLiteral("ExportNormal"));
        ASSERT_TRUE(test::waitUntil([&] { return answered; }, 20000));
    }

    // A PNG cut off in the middle of its pixels, under a long name.
    QString damagedPng() const {
        QImage px(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                px.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) & 255));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        px.save(&buffer, "PNG");
        const QString path =
            dir.filePath(QStringLiteral("scan of the north wall, second pass, cut short.png"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.left(bytes.size() / 2));
        return path;
    }

    std::shared_ptr<test::FakeTimerService> timers = std::make_shared<test::FakeTimerService>();
    std::shared_ptr<test::FakeGpu> gpu = std::make_shared<test::FakeGpu>();
    std::shared_ptr<test::FakeAssetBundle> assets = std::make_shared<test::FakeAssetBundle>();
    std::unique_ptr<MainScreen> screen;
    QTemporaryDir dir;
};

// A name of `length` characters ending in .png; words of eight letters, or one long word.
QString nameOf(int length, bool spaces) {
    QString name;
    for (int i = 0; name.size() < length - 4; ++i)
        name += (spaces && i % 9 == 8) ? u' ' : QChar(u'a' + i % 26);
    return name + QStringLiteral(".png");
}

TEST_F(Notices, EveryNoticeShowsItsWholeTextInSmallAndLargeWindows) {
    for (const QSize window : {QSize(960, 600), QSize(1400, 900)}) {
        screen->resize(window);
        test::settle();
        // Said at start: the example could not be read.
        screen->state().showMessage(QStringLiteral("Could not load Brick height: ") +
                                    test::FakeAssetBundle::missingError(kBrickExample.pathText()));
        expectWhole(current(), 2);
        // No image yet.
        click(QStringLiteral("ExportNormal"));
        expectWhole(QStringLiteral("Load an image first."), 1);
        // A damaged file dropped on the window: the decoder's reason, whole.
        auto data = test::filesData({damagedPng()});
        ASSERT_TRUE(test::dragInto(screen.get(), screen->stage()->geometry().center(), data.get()));
        test::dropOn(screen.get(), screen->stage()->geometry().center(), data.get());
        ASSERT_TRUE(test::waitUntil([&] { return current().startsWith("Could not decode"); }))
            << current().toStdString();
        expectWhole(current(), 2);
        // Lines the message breaks itself.
        screen->state().showMessage(QStringLiteral(
            "Could not decode that image:\nlibpng error: IDAT: invalid distance too far back\n"
            "the file ends early"));
        expectWhole(current(), 3);
    }
}

TEST_F(Notices, SavedNoticesShowTheWholeNameHoweverLong) {
    QTest::mouseClick(test::need<QWidget>(screen, QStringLiteral("Tile:Noise height")),
                      Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil(
        [&] { return screen->state().fields().heightImage && !screen->state().fields().busy; }));
    struct Case {
        QString name;
        int lines;
    };
    const Case cases[] = {
        {QStringLiteral("s1_height.png"), 1},
        {nameOf(54, true), 1},   // "Saved …": sixty characters
        {nameOf(114, true), 2},  // a hundred and twenty
        {nameOf(114, false), 2}, // one word longer than the line: cut anywhere
    };
    for (const QSize window : {QSize(960, 600), QSize(1400, 900)}) {
        screen->resize(window);
        test::settle();
        for (const Case& c : cases) {
            saveAs(c.name);
            expectWhole(QStringLiteral("Saved ") + c.name, c.lines);
            ASSERT_TRUE(QFile::remove(dir.filePath(c.name)));
        }
    }
}

} // namespace
} // namespace veltrane
