// Short texts where they are cut to fit, read as the artist reads them: the Source line of a
// scaled image keeps its sizes whole, the example tiles' captions stay told apart, and a dragged
// web address says why it is not opened. In small and large windows, with long file names.
#include "elided_label.h"
#include "notice_host.h"
#include "sidebar/example_tile.h"
#include "stage/drop_frame.h"
#include "stage/stage_display.h"
#include "support/file_drops.h"
#include "support/studio_fixture.h"

#include <QImage>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>

void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace veltrane {
namespace {

class Texts : public test::StudioFixture {
protected:
    QString notice() const {
        QLabel* n = screen->notices().current();
        return n ? n->text() : QString();
    }
    QPoint overStage() const { return screen->stage()->geometry().center(); }
    // A drop of `path` on the stage, as a file manager gives it.
    void dropFile(const QString& path) {
        auto data = test::filesData({path});
        ASSERT_TRUE(test::dragInto(screen.get(), overStage(), data.get()));
        test::dropOn(screen.get(), overStage(), data.get());
    }
    QTemporaryDir dir;
};

TEST_F(Texts, TheSourceLineOfAScaledImageCutsTheNameAndKeepsBothSizes) {
    struct Case {
        QString name;
        QSize file;
        QString sizes; // what follows the name
    };
    const QString longName =
        QStringLiteral("Weathered sandstone wall with moss, scanned at noon, final v03.png");
    ASSERT_GE(longName.size(), 60);
    const Case cases[] = {
        {longName, {8300, 1000}, QStringLiteral(" · 8300 × 1000 → 8192 × 987")},
        {longName, {1000, 8400}, QStringLiteral(" · 1000 × 8400 → 975 × 8192")},
        {QString(90, u'W') + QStringLiteral(".png"),
         {8400, 1200},
         QStringLiteral(" · 8400 × 1200 → 8192 × 1170")},
        {QStringLiteral("wall.png"), {8300, 1000}, QStringLiteral(" · 8300 × 1000 → 8192 × 987")},
    };
    for (const QSize window : {QSize(960, 600), QSize(1400, 900)}) {
        screen->resize(window);
        refresh();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name.toStdString() + " at " + std::to_string(window.width()));
            QImage px(c.file, QImage::Format_Grayscale8);
            px.fill(90);
            const QString path = dir.filePath(c.name);
            ASSERT_TRUE(px.save(path, "PNG"));
            dropFile(path);
            ASSERT_TRUE(test::waitUntil([&] {
                return fields().imageName == c.name && !fields().busy && fields().sourceImage;
            }));
            refresh();
            auto* line = test::need<ElidedLabel>(screen, QStringLiteral("SourceInfo"));
            EXPECT_EQ(line->fullText(), c.name + c.sizes);
            EXPECT_TRUE(line->text().endsWith(c.sizes)) << line->text().toStdString();
            EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()),
                      line->contentsRect().width());
            if (c.name == QLatin1String("wall.png")) {
                EXPECT_EQ(line->text(), line->fullText()); // room for all of it
            } else {
                // The name is cut in its middle: its start and its extension stay.
                EXPECT_TRUE(line->text().startsWith(c.name.first(3))) << line->text().toStdString();
                EXPECT_TRUE(line->text().endsWith(QStringLiteral(".png") + c.sizes))
                    << line->text().toStdString();
                EXPECT_TRUE(line->text().contains(QStringLiteral("…")))
                    << line->text().toStdString();
                EXPECT_EQ(line->toolTip(), line->fullText());
            }
        }
    }
}

TEST_F(Texts, EveryExampleTileReadsDifferentlyAndTheFeetKeepTheirSide) {
    for (const QSize window : {QSize(960, 600), QSize(1400, 900)}) {
        screen->resize(window);
        refresh();
        QSet<QString> seen;
        const QList<ExampleTile*> tiles = screen->findChildren<ExampleTile*>();
        ASSERT_EQ(tiles.size(), 16);
        for (ExampleTile* tile : tiles) {
            const QString caption = tile->displayedLabel();
            EXPECT_FALSE(seen.contains(caption)) << caption.toStdString();
            seen.insert(caption);
            QFont f = tile->font();
            f.setPixelSize(10);
            f.setBold(true);
            const QStringList lines = caption.split(u'\n');
            EXPECT_LE(lines.size(), 2) << caption.toStdString();
            for (const QString& line : lines)
                EXPECT_LE(QFontMetrics(f).horizontalAdvance(line), tile->width() - 20)
                    << caption.toStdString();
            // Every label of the examples fits whole on two lines of a tile.
            EXPECT_EQ(QString(caption).replace(u'\n', u' '), tile->example().labelText());
        }
        const auto captionOf = [&](const char* label) {
            return test::need<ExampleTile>(screen, QStringLiteral("Tile:") + QLatin1String(label))
                ->displayedLabel();
        };
        // Too long for one line of a tile: the words that tell them apart go on a second one.
        EXPECT_EQ(captionOf("Minifig foot L"), QStringLiteral("Minifig\nfoot L"));
        EXPECT_EQ(captionOf("Minifig foot R"), QStringLiteral("Minifig\nfoot R"));
        EXPECT_EQ(captionOf("Noise height"), QStringLiteral("Noise\nheight"));
        EXPECT_EQ(captionOf("Brick AO"), QStringLiteral("Brick AO")); // fits: whole
    }
}

// The texts that name several maps at once, made from the map table, read as they always have.
TEST_F(Texts, TextsThatListTheMapsNameEachOnce) {
    EXPECT_EQ(test::need<QPushButton>(screen, QStringLiteral("ExportAll"))->toolTip(),
              QStringLiteral(
                  "Save the normal, height, occlusion, curvature, roughness and ORM maps into a "
                  "folder"));
    EXPECT_EQ(
        footerDescription(Tab::Maps),
        QStringLiteral(
            "Occlusion, curvature, roughness and ORM from the same height as the normal map."));
}

TEST_F(Texts, ADraggedWebAddressSaysWebAddressesAreNotOpened) {
    const char* addresses[] = {"https://example.com/textures/stone_wall_albedo_4k.png",
                               "http://example.com/a.jpg"};
    for (const QSize window : {QSize(960, 600), QSize(1400, 900)}) {
        screen->resize(window);
        refresh();
        for (const char* address : addresses) {
            SCOPED_TRACE(address);
            QMimeData data;
            data.setUrls({QUrl(QString::fromLatin1(address))});
            ASSERT_TRUE(test::dragInto(screen.get(), overStage(), &data));
            DropFrame* frame = screen->dropFrame();
            EXPECT_TRUE(frame->isVisible());
            EXPECT_FALSE(frame->accepts());
            EXPECT_EQ(frame->caption(), QStringLiteral("Web addresses are not opened"));
            EXPECT_EQ(frame->displayedCaption(), frame->caption()); // not cut at 960 wide
            test::dropOn(screen.get(), overStage(), &data);
            EXPECT_FALSE(frame->isVisible());
            EXPECT_EQ(
                notice(),
                QStringLiteral("Veltrane opens files on this computer only, not web addresses."));
            test::settle(30);
            EXPECT_EQ(fields().imageName, QStringLiteral("Brick height"));
        }
    }
    // A file that is not an image still says so.
    QMimeData other;
    other.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("notes.txt")))});
    ASSERT_TRUE(test::dragInto(screen.get(), overStage(), &other));
    EXPECT_EQ(screen->dropFrame()->caption(), QStringLiteral("Not an image Veltrane opens"));
    test::leave(screen.get());
}

} // namespace
} // namespace veltrane
