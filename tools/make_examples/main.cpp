// Writes the bundled example images: two tileable texture sets and eight part photographs, and a
// small thumbnail of each for the studio's example grid (thumbnails/<name>.jpg).
// Usage: make_examples <output directory>, or make_examples --thumbnails <directory> to make
// only the thumbnails of the images already there. Every value comes from fixed seeds, so a run
// reproduces the committed files.
#include "parts.h"
#include "textures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// The short side of a thumbnail: enough to cover a grid tile on a HiDPI screen. Decoding sixteen
// of these at start costs a few milliseconds; decoding the full images cost most of the start.
constexpr int kThumbnailSide = 240;

bool writeThumbnails(const QDir& dir) {
    if (!dir.mkpath(QStringLiteral("thumbnails")))
        return false;
    bool ok = true;
    for (const QString& name : dir.entryList({QStringLiteral("*.png")}, QDir::Files)) {
        QImage image = QImageReader(dir.filePath(name)).read();
        if (image.isNull()) {
            ok = false;
            continue;
        }
        const bool grey = image.isGrayscale();
        image = image.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        const double scale = double(kThumbnailSide) / std::min(image.width(), image.height());
        if (scale < 1)
            image = image.scaled(std::max(1, int(image.width() * scale + 0.5)),
                                 std::max(1, int(image.height() * scale + 0.5)),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QString out =
            QStringLiteral("thumbnails/%1.jpg").arg(QFileInfo(name).completeBaseName());
        const bool saved = image.save(dir.filePath(out), "JPEG", 90);
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(dir.filePath(out)));
        ok = ok && saved;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--thumbnails") == 0)
        return writeThumbnails(QDir(QString::fromLocal8Bit(argv[2]))) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory> | --thumbnails <directory>\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    auto report = [&](const QString& name, bool saved) {
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(dir.filePath(name)));
        ok = ok && saved;
    };

    constexpr int kSize = 1024;
    // Height 1 stands for about 10 texels of depth in the reference normal maps.
    constexpr double kBrickStrength = 10.0, kNoiseStrength = 14.0;
    {
        const gen::Field h = gen::brickHeights(kSize);
        report("brick_heightmap.png", gen::saveGrey16(h, dir.filePath("brick_heightmap.png")));
        report("brick_roughness.png",
               gen::saveGrey8(gen::brickRoughness(h, kSize), dir.filePath("brick_roughness.png")));
        report("brick_ao.png",
               gen::saveGrey8(gen::ambientOcclusion(h), dir.filePath("brick_ao.png")));
        report("brick_normalmap.png",
               gen::saveNormalMap(h, kBrickStrength, dir.filePath("brick_normalmap.png")));
    }
    {
        const gen::Field h = gen::noiseHeights(kSize);
        report("noise_heightmap.png", gen::saveGrey16(h, dir.filePath("noise_heightmap.png")));
        report("noise_roughness.png",
               gen::saveGrey8(gen::noiseRoughness(h), dir.filePath("noise_roughness.png")));
        report("noise_ao.png",
               gen::saveGrey8(gen::ambientOcclusion(h), dir.filePath("noise_ao.png")));
        report("noise_normalmap.png",
               gen::saveNormalMap(h, kNoiseStrength, dir.filePath("noise_normalmap.png")));
    }

    const std::pair<const char*, std::function<QImage()>> photos[] = {
        {"minifig_front.png", gen::torsoFrontPhoto},
        {"minifig_back.png", gen::torsoBackPhoto},
        {"minifig_side.png", gen::torsoSidePhoto},
        {"minifig_leg_left.png", gen::legPhoto},
        {"minifig_belt.png", gen::beltPhoto},
        {"minifig_crotch.png", gen::crotchPhoto},
        {"minifig_foot_left.png", [] { return gen::footPhoto(false); }},
        {"minifig_foot_right.png", [] { return gen::footPhoto(true); }},
    };
    for (const auto& [name, make] : photos)
        report(name, make().save(dir.filePath(name), "PNG", 0));
    ok = writeThumbnails(dir) && ok;
    return ok ? 0 : 1;
}
