#pragma once
// The studio's settings as plain values, in the groups the interface shows them in. Widgets, the
// state, the slot fillers and the command line all take these; nothing here knows of Qt objects.
#include <QPointF>

namespace veltrane {

// The stage's four views, in the order of the tab strip.
enum class Tab { Normal, Material, Sphere, Height };
// The material and sphere views light the normal preview.
constexpr bool isLitTab(Tab tab) {
    return tab == Tab::Material || tab == Tab::Sphere;
}

// The image channel that carries height; the value is the one the normal program reads.
enum class Channel { Luminance, Red, Green, Blue, Alpha };

// The Sobel kernel; the value is the filter scale the normal program reads (1: 3×3 .. 3: 7×7).
enum class Kernel { Fine = 1, Medium = 2, Soft = 3 };
constexpr int kernelSize(Kernel k) {
    return 2 * int(k) + 1;
}

struct GeneratorSettings {
    double bumpStrength = 2.5;
    bool invertRed = false;
    bool invertGreen = false; // true: DirectX (Y-), false: OpenGL (Y+)
    Channel heightSource = Channel::Luminance;
    Kernel kernel = Kernel::Fine;
    bool seamless = false;
    bool operator==(const GeneratorSettings&) const = default;
};

struct PhotoPrepSettings {
    bool enabled = false;
    double detailRadius = 6; // whole numbers
    double detailAmount = 0.8;
    double smoothing = 0.1;
    double contrast = 1.1;
    bool invert = false;
    bool operator==(const PhotoPrepSettings&) const = default;
};

struct HeightViewSettings {
    double depthExponent = 1;
    double contrastBoost = 1;
    bool invert = false;
    bool operator==(const HeightViewSettings&) const = default;
};

struct LightingSettings {
    double shininess = 32;
    double specularIntensity = 0.8;
    QPointF lightPosition{0.9, 0.0};
    bool autoRotate = true;
    bool operator==(const LightingSettings&) const = default;
};

// Every setting of the studio. Ranges, steps and labels are in the settings table.
struct Settings {
    GeneratorSettings generator;
    PhotoPrepSettings photoPrep;
    HeightViewSettings heightView;
    LightingSettings lighting;
    bool operator==(const Settings&) const = default;

    // The channel the normal program reads: the photo prep output is grey, so luminance then.
    Channel normalChannel() const {
        return photoPrep.enabled ? Channel::Luminance : generator.heightSource;
    }
};

} // namespace veltrane
