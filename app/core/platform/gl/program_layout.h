#pragma once
// What a fragment program must declare for the renderer to load it: its float slots by name, in
// slot order, its samplers by name, in declaration order, and the builds it comes in. The
// shipped programs' declarations are in programs/; loading checks a program's source against
// one, so a block whose members are renamed or reordered fails to load instead of misdrawing.
#include <QByteArray>
#include <QByteArrayList>

namespace veltrane {

// The float slots that hold the target's size, in the units the fragment positions are in: the
// renderer hands the vertex stage those, and a full-size render is one whose slots hold its own
// pixel size.
inline constexpr char kTargetWidthSlot[] = "uWidth";
inline constexpr char kTargetHeightSlot[] = "uHeight";

// The floats sit in one layout(std140) uniform block of separate floats, slot i at byte 4·i, so
// an instance uploads its float array in one call. Sampler i is bound to texture unit i.
//
// A program with variants is built once per value 1..variants of one float slot, the value
// handed to its source as `#define macro value`, so that what the slot selects (a kernel size) is
// fixed when the program is built: llvmpipe pays for every instruction of a draw, taken or not.
//
// A program may also come in a second pair of builds for work split in two passes: drawn into a
// Float32 target it is built with `splitOutMacro` defined and writes what the second pass needs;
// drawn from a Float32 image (its first sampler) it is built with `splitInMacro` and finishes from
// it. The normal program splits so: its gradients do not change while the strength moves.
//
// A program may read a 16-bit grey first image as a grey plane (`greyPlaneMacro`): it is then
// built with the macro defined and that sampler is a usamplerBuffer over the image's own rows, two
// samples a texel (the first in the low half), with `uniform ivec3 uPlane` the image's width,
// height and texels a row. The GL reads the rows where they are where it can
// (GL_AMD_pinned_memory). llvmpipe fetches a four-byte texel at once but a two-byte one lane by
// lane.
//
// A program may make two rows a fragment where a render is full-size (a target of its first
// image's size showing the whole map, its target size slots that size): built with
// `rowPairsMacro`, it writes locations 0 and 1, each into a target of half the rows, the fragment
// in row j making rows `uniform int uPairTop` + 2j and the one below. llvmpipe pays for each
// fragment and each tap; a pair shares most of its taps.
struct ProgramLayout {
    QByteArrayList floatSlots;
    QByteArrayList samplers;
    const char* variantSlot = nullptr; // the float slot whose value picks the build
    int variants = 1;
    const char* variantMacro = nullptr;
    const char* splitOutMacro = nullptr;
    const char* splitInMacro = nullptr;
    const char* greyPlaneMacro = nullptr;
    const char* rowPairsMacro = nullptr;

    int floatCount() const { return int(floatSlots.size()); }
    int samplerCount() const { return int(samplers.size()); }
    // The index of the named slot or sampler, -1 when there is none of the name.
    int floatSlot(const char* name) const { return name ? int(floatSlots.indexOf(name)) : -1; }
    int samplerSlot(const char* name) const { return name ? int(samplers.indexOf(name)) : -1; }
};

} // namespace veltrane
