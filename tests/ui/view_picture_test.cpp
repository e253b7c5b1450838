// The pictures that views read back for the screen (premultiplied, in the layout the window
// paints without converting) against the former way: an Rgba8 read-back that the painter drew
// over a cleared canvas, converting on every paint. Every pixel must come out the same.
#include "painters/lighting_shader_painter.h"
#include "painters/material_shader_painter.h"
#include "platform/gl/render_service.h"
#include "programs/slot_fillers.h"
#include "support/gpu_fixtures.h"
#include "support/shared_gpu.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace veltrane;
using veltrane::test::rgba8;

namespace {

// Writes its image's texels as they are: with a 256×256 image it puts every pair of a colour
// byte and an alpha byte through the read-back.
const char* const kCopy = "#version 330 core\n"
                          "in vec2 vPosition;\n"
                          "out vec4 fragColor;\n"
                          "layout(std140) uniform S { float w; float h; };\n"
                          "uniform sampler2D uImage;\n"
                          "void main() { fragColor = texelFetch(uImage, ivec2(vPosition), 0); }\n";

// Red runs through every byte across, alpha down; green and blue take other mixes.
ImageRef everyColourAndAlpha() {
    return rgba8(256, 256, [](int x, int y) {
        return std::array<int, 4>{x, 255 - x, (x * 7 + y) % 256, y};
    });
}

class ViewPicture : public test::SharedGpuTest {
protected:
    ProgramRef copyProgram() {
        static ProgramRef copy;
        if (!copy) {
            auto loaded = gpu().loadProgram(QStringLiteral("copy"), kCopy, std::nullopt);
            EXPECT_TRUE(loaded.ok()) << loaded.error().toStdString();
            if (loaded)
                copy = *loaded;
        }
        return copy;
    }
    ShaderInstance copyOf(const ImageRef& image) {
        ShaderInstance shader(copyProgram());
        shader.setFloat(0, float(image->width()));
        shader.setFloat(1, float(image->height()));
        shader.setImageSampler(0, image);
        return shader;
    }
    ImageRef render(const ShaderInstance& shader, QSize size, RenderFormat format) {
        auto out = gpu().render(shader, size, format);
        EXPECT_TRUE(out.ok()) << out.error().toStdString();
        return out.ok() ? *out : nullptr;
    }
};

// What a view's canvas held before: the Rgba8 render drawn over a cleared canvas.
QImage formerCanvas(const ImageRef& rgba8) {
    QImage canvas(rgba8->size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.drawImage(QPointF(0, 0), rgba8->pixels());
    return canvas;
}

TEST_F(ViewPicture, EveryColourAndAlphaComesBackAsPaintingTheFormerReadBackGave) {
    const ShaderInstance shader = copyOf(everyColourAndAlpha());
    const ImageRef straight = render(shader, QSize(256, 256), RenderFormat::Rgba8);
    const ImageRef screen = render(shader, QSize(256, 256), RenderFormat::Screen);
    ASSERT_TRUE(straight && screen);
    ASSERT_EQ(screen->pixels().format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(screen->pixels(), formerCanvas(straight));
    // Drawn in strips, the picture is the same.
    QImage strips(256, 256, QImage::Format_ARGB32_Premultiplied);
    for (int top = 0; top < 256; top += 100)
        ASSERT_TRUE(gpu()
                        .renderStrip(shader, QSize(256, 256), RenderFormat::Screen, top,
                                     std::min(100, 256 - top), strips)
                        .ok());
    EXPECT_EQ(strips, screen->pixels());
}

// The lit views through their painters, the sphere with its soft, partly transparent rim and the
// material over a base image with alpha: the canvas shows what it showed.
TEST_F(ViewPicture, LitViewsPaintWhatTheyPainted) {
    const ImageRef normals = rgba8(16, 16, [](int x, int y) {
        return std::array<int, 4>{96 + 4 * x, 96 + 4 * y, 230, 255};
    });
    const ImageRef base = rgba8(16, 16, [](int x, int y) {
        return std::array<int, 4>{200, 16 * x, 16 * y, 17 * ((x + y) % 16)};
    });
    const auto lighting =
        std::make_shared<ShaderInstance>(program(QStringLiteral("shaders/lighting_preview.frag")));
    const auto material =
        std::make_shared<ShaderInstance>(program(QStringLiteral("shaders/material_preview.frag")));
    const LightSlots light{{0.4, 0.3}, 24, 0.9};
    const LightingPreviewPainter sphere(lighting, normals, light);
    const MaterialPreviewPainter lit(material, base, normals, light);
    for (const ViewPainter* painter :
         {static_cast<const ViewPainter*>(&sphere), static_cast<const ViewPainter*>(&lit)}) {
        const QSize size(90, 70);
        const auto paint = [&](RenderFormat format) {
            QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
            canvas.fill(Qt::transparent);
            QPainter p(&canvas);
            painter->paint(p, QSizeF(size), [&](const ShaderInstance& s, QSize px) {
                return gpu().render(s, px, format);
            });
            return canvas;
        };
        const QImage former = paint(RenderFormat::Rgba8);
        EXPECT_EQ(paint(RenderFormat::Screen), former);
        // Partly covered pixels are there to be checked: the sphere's rim, the base's alpha.
        int partial = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const int a = qAlpha(former.pixel(x, y));
                partial += a > 0 && a < 255;
            }
        EXPECT_GT(partial, 20);
    }
}

// The renderer writes a view's next picture over the last one's pixels only when no one holds
// that picture any more.
TEST_F(ViewPicture, AHeldPictureKeepsItsPixels) {
    const auto solid = [](int grey) {
        return rgba8(8, 8, [grey](int, int) { return std::array<int, 4>{grey, grey, grey, 255}; });
    };
    const ImageRef first = render(copyOf(solid(40)), QSize(8, 8), RenderFormat::Screen);
    ASSERT_TRUE(first);
    const QImage firstPixels = first->pixels().copy();
    const ImageRef second = render(copyOf(solid(200)), QSize(8, 8), RenderFormat::Screen);
    ASSERT_TRUE(second);
    EXPECT_EQ(first->pixels(), firstPixels);
    EXPECT_EQ(qRed(second->pixels().pixel(3, 3)), 200);
    const QImage secondPixels = second->pixels().copy();
    ImageRef third = render(copyOf(solid(90)), QSize(8, 8), RenderFormat::Screen);
    ASSERT_TRUE(third);
    EXPECT_EQ(second->pixels(), secondPixels);
    EXPECT_EQ(qRed(third->pixels().pixel(3, 3)), 90);
    // Sampled again, a screen picture reads as the image it shows.
    const ImageRef back = render(copyOf(third), QSize(8, 8), RenderFormat::Rgba8);
    ASSERT_TRUE(back);
    EXPECT_EQ(test::at(back, 5, 2), (test::Px{90, 90, 90, 255}));
}

} // namespace
