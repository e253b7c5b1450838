#pragma once
// Small images and program sets for the state suites.
#include "main_screen_state.h"
#include "programs/slot_fillers.h"
#include "support/fake_gpu.h"

#include <QImage>

namespace veltrane::test {

inline ImageRef solidImage(int w, int h, QColor colour = Qt::gray) {
    QImage px(w, h, QImage::Format_RGBA8888);
    px.fill(colour);
    return Image::create(px);
}

// Puts stand-ins of the four programs and their instances into the state, as a finished
// program load does.
inline void installPrograms(MainScreenState& state, FakeGpu& gpu) {
    const auto load = [&](const char* key) {
        return *gpu.loadProgram(key, {}, programLayout(key));
    };
    auto normal = load("shaders/normal_map.frag");
    auto light = load("shaders/lighting_preview.frag");
    auto material = load("shaders/material_preview.frag");
    auto height = load("shaders/displacement_map.frag");
    state.setState([&](StudioFields& f) {
        f.normalProgram = normal;
        f.displacementProgram = height;
        f.normalShader = std::make_shared<ShaderInstance>(normal);
        f.lightingShader = std::make_shared<ShaderInstance>(light);
        f.materialShader = std::make_shared<ShaderInstance>(material);
        f.displacementShader = std::make_shared<ShaderInstance>(height);
    });
}

} // namespace veltrane::test
