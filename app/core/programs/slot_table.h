#pragma once
// How a program's float slots are declared: an ordered table of rows, each a slot's name (the
// member of the program's uniform block) and how its value comes from the filler's input and the
// target size. The table gives the program's layout (slotNames) and fills an instance
// (fillSlots), so the order, the count and the names are written once.
#include "platform/gl/program_layout.h"
#include "platform/gl/shader_instance.h"

#include <QByteArrayList>
#include <QSizeF>
#include <cstddef>
#include <utility>

namespace veltrane {

template <class In> struct FloatSlot {
    const char* name;
    float (*value)(const In& in, QSizeF size);
};

// The rows every program's table starts with: the target's size, in the units the fragment
// positions are in (logical pixels on screen, image pixels offscreen).
template <class In>
inline constexpr FloatSlot<In> kTargetWidth{
    kTargetWidthSlot, [](const In&, QSizeF size) { return float(size.width()); }};
template <class In>
inline constexpr FloatSlot<In> kTargetHeight{
    kTargetHeightSlot, [](const In&, QSizeF size) { return float(size.height()); }};

// A switch as a slot holds it.
inline constexpr float onOff(bool on) {
    return on ? 1.0f : 0.0f;
}

// The names of the rows in order: a program's float slots, or a run of them.
template <class In, std::size_t N> QByteArrayList slotNames(const FloatSlot<In> (&rows)[N]) {
    QByteArrayList names;
    for (const FloatSlot<In>& row : rows)
        names << QByteArray(row.name);
    return names;
}

// Writes each row's value into the instance's slot of the row's name. The program must declare
// every row's name: the loader has checked it against its declaration.
template <class In, std::size_t N>
void fillSlots(ShaderInstance& shader, const FloatSlot<In> (&rows)[N], const In& in, QSizeF size) {
    const ProgramLayout& layout = shader.program()->layout();
    for (const FloatSlot<In>& row : rows)
        shader.setFloat(layout.floatSlot(row.name), row.value(in, size));
}

// Puts the image in the instance's sampler of the name.
inline void setSampler(ShaderInstance& shader, const char* name, ImageRef image) {
    shader.setImageSampler(shader.program()->layout().samplerSlot(name), std::move(image));
}

} // namespace veltrane
