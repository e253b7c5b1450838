// Writes the bundled example images: two tileable texture sets and eight part photographs.
// Usage: make_examples <output directory>. Every value comes from fixed seeds, so a run
// reproduces the committed files.
#include "parts.h"
#include "textures.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <cstdio>
#include <functional>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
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
    return ok ? 0 : 1;
}
