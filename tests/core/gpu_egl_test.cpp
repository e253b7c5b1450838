// The renderer through an EGL surfaceless context: no X server (this suite runs with the
// offscreen Qt platform and no DISPLAY).
#include "platform/gl/gpu_renderer.h"
#include "programs/slot_fillers.h"
#include "support/gpu_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace veltrane;
using veltrane::test::at;
using veltrane::test::grey16Plane;
using veltrane::test::grey8;
using veltrane::test::Px;

namespace {

// The normal map of `height` at its own size.
Result<ImageRef> drawNormal(GpuRenderer& gpu, const ProgramRef& program, const ImageRef& height,
                            double strength) {
    ShaderInstance shader(program);
    NormalSlots s;
    s.bumpStrength = strength;
    setNormalSlots(shader, s, height, QSizeF(height->size()));
    return gpu.render(shader, height->size());
}

TEST(GpuEgl, RendersTheNormalProgramWithoutADisplay) {
    GpuRenderer gpu(&makeEglSurfacelessContext);
    ASSERT_TRUE(gpu.ready()) << gpu.error().toStdString();
    EXPECT_TRUE(gpu.describe().startsWith(QLatin1String("EGL surfaceless")))
        << gpu.describe().toStdString();

    const QString key = QStringLiteral("shaders/normal_map.frag");
    auto program = gpu.loadProgram(key, test::shippedSource(key), programLayout(key));
    ASSERT_TRUE(program.ok()) << program.error().toStdString();

    // Flat, then a ramp of 17 a texel (1/15) at strength 3.75: tilt 4·3.75/15 = 1, normal
    // (-1, 0, 1)/√2 → 37, 128, 218.
    struct Case {
        int step;
        Px expected;
    };
    for (const Case& c : {Case{0, {128, 128, 255, 255}}, Case{17, {37, 128, 218, 255}}}) {
        auto out =
            drawNormal(gpu, *program, grey8(16, 4, [&](int x, int) { return c.step * x; }), 3.75);
        ASSERT_TRUE(out.ok()) << out.error().toStdString();
        const Px p = at(*out, 7, 2);
        EXPECT_NEAR(p.r, c.expected.r, 1) << "step " << c.step;
        EXPECT_EQ(p.g, c.expected.g);
        EXPECT_NEAR(p.b, c.expected.b, 1);
        EXPECT_EQ(p.a, 255);
    }
}

// A 16-bit grey plane is read where it lies where the driver lets it (llvmpipe does) and copied
// where it does not: both draw the same, at an odd width whose rows end in padding.
TEST(GpuEgl, GreyPlanesDrawTheSameCopiedAsReadInPlace) {
    const ImageRef height =
        grey16Plane(13, 7, [](int x, int y) { return (x * x * 811 + y * y * 977) % 65536; });
    const QString key = QStringLiteral("shaders/normal_map.frag");
    std::vector<QImage> drawn;
    for (bool pinned : {true, false}) {
        GpuRenderer gpu(&makeEglSurfacelessContext);
        gpu.setPinnedMemory(pinned);
        ASSERT_TRUE(gpu.ready()) << gpu.error().toStdString();
        auto program = gpu.loadProgram(key, test::shippedSource(key), programLayout(key));
        ASSERT_TRUE(program.ok()) << program.error().toStdString();
        auto out = drawNormal(gpu, *program, height, 6);
        ASSERT_TRUE(out.ok()) << out.error().toStdString();
        drawn.push_back((*out)->pixels());
    }
    EXPECT_EQ(drawn[1], drawn[0]);
    EXPECT_NE(drawn[0].pixel(6, 3), drawn[0].pixel(7, 3)); // not flat: the heights were read
}

// The source with the lines holding `first` and `second` swapped.
QByteArray swapLines(const QByteArray& source, const char* first, const char* second) {
    QByteArrayList lines = source.split('\n');
    const auto lineOf = [&](const char* text) {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].contains(text))
                return i;
        ADD_FAILURE() << "no line holds " << text;
        return qsizetype(0);
    };
    std::swap(lines[lineOf(first)], lines[lineOf(second)]);
    return lines.join('\n');
}

// A shipped program whose block members (or samplers) are swapped or renamed still compiles, and
// would draw with its values in the wrong slots; the loader refuses it, naming the slot.
TEST(GpuEgl, ProgramsWhoseBlockDiffersFromTheDeclarationDoNotLoad) {
    GpuRenderer gpu(&makeEglSurfacelessContext);
    ASSERT_TRUE(gpu.ready()) << gpu.error().toStdString();
    const QByteArray normal = test::shippedSource(QStringLiteral("shaders/normal_map.frag"));
    const QByteArray height = test::shippedSource(QStringLiteral("shaders/displacement_map.frag"));
    const QByteArray material =
        test::shippedSource(QStringLiteral("shaders/material_preview.frag"));
    struct Case {
        const char* what;
        const char* key;
        QByteArray source;
        const char* error; // empty: it loads
    };
    const Case cases[] = {
        {"as shipped", "shaders/normal_map.frag", normal, ""},
        {"signs swapped", "shaders/normal_map.frag",
         swapLines(normal, "float uRedSign;", "float uGreenSign;"),
         "its float slot 3 is uGreenSign where uRedSign is declared"},
        {"size swapped", "shaders/normal_map.frag",
         swapLines(normal, "float uWidth;", "float uHeight;"),
         "its float slot 0 is uHeight where uWidth is declared"},
        {"written swapped", "shaders/displacement_map.frag",
         "#version 330 core\nin vec2 vPosition;\nout vec4 o;\n"
         "layout(std140) uniform Slots { float uWidth; float uHeight; float uContrastBoost;\n"
         "    float uDepthExponent; float uInvert; float uKeepAlpha; };\n"
         "uniform sampler2D uHeightMap;\n"
         "void main() { o = texture(uHeightMap, vPosition / vec2(uWidth, uHeight))\n"
         "    * uDepthExponent * uContrastBoost * uInvert; }\n",
         "its float slot 2 is uContrastBoost where uDepthExponent is declared"},
        {"renamed", "shaders/displacement_map.frag",
         QByteArray(height).replace("uContrastBoost", "uContrast"),
         "its float slot 3 is uContrast where uContrastBoost is declared"},
        {"samplers swapped", "shaders/material_preview.frag",
         swapLines(material, "sampler2D uBase;", "sampler2D uNormalMap;"),
         "its sampler 0 is uNormalMap where uBase is declared"},
    };
    for (const Case& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        auto program = gpu.loadProgram(key, c.source, programLayout(key));
        if (!*c.error) {
            EXPECT_TRUE(program.ok()) << c.what << ": " << program.error().toStdString();
            continue;
        }
        ASSERT_FALSE(program.ok()) << c.what;
        EXPECT_EQ(program.error(), key + QStringLiteral(": ") + QLatin1String(c.error)) << c.what;
    }
}

// Programs kept between runs: a second renderer (a later run) loads the first one's programs from
// the folder and draws the same pixels; a file it cannot take (a damaged one, or one from another
// driver) is built again from source and replaced; a folder it cannot make costs nothing.
TEST(GpuEgl, KeptProgramsDrawWhatBuiltOnesDraw) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("programs"));
    const QString key = QStringLiteral("shaders/normal_map.frag");
    ImageRef height = grey8(9, 7, [](int x, int y) { return (x * 37 + y * 11) % 256; });
    const auto draw = [&](const QString& cacheFolder) -> QImage {
        GpuRenderer gpu(&makeEglSurfacelessContext);
        gpu.setProgramCacheFolder(cacheFolder);
        // The warm-up builds what the full-size draw uses, so one program is kept.
        gpu.setWarmUpFormats(textureFormatOf(height->pixels().format()), RenderFormat::Rgba8,
                             height->size(), true);
        EXPECT_TRUE(gpu.ready()) << gpu.error().toStdString();
        auto program = gpu.loadProgram(key, test::shippedSource(key), programLayout(key));
        EXPECT_TRUE(program.ok()) << program.error().toStdString();
        if (!program.ok())
            return {};
        auto out = drawNormal(gpu, *program, height, 6);
        EXPECT_TRUE(out.ok()) << out.error().toStdString();
        return out.ok() ? (*out)->pixels() : QImage();
    };
    const QImage built = draw(QString());
    ASSERT_FALSE(built.isNull());
    EXPECT_EQ(draw(folder), built); // built, then kept
    const QStringList kept = QDir(folder).entryList({QStringLiteral("*.bin")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    const QString file = QDir(folder).filePath(kept.front());
    const qint64 size = QFileInfo(file).size();
    const auto inode = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t first = inode();
    EXPECT_EQ(draw(folder), built); // loaded: a file built again would be a new one
    EXPECT_EQ(inode(), first);

    for (const QByteArray& damage : {QByteArray("\x01\x00\x00\x00garbage"), QByteArray(300, 'x')}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(damage);
        f.close();
        const ino_t damaged = inode();
        EXPECT_EQ(draw(folder), built);
        EXPECT_EQ(QFileInfo(file).size(), size); // replaced by a good one
        EXPECT_NE(inode(), damaged);
    }
    QFile blocker(dir.filePath(QStringLiteral("plain file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(draw(dir.filePath(QStringLiteral("plain file/programs"))), built);
}

} // namespace
