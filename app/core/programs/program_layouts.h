#pragma once
// Every shipped program by asset key, with its declaration: its float slots (each program's
// table of rows, beside its filler in slot_fillers.cpp or surface_slot_fillers.cpp), samplers and
// variants. A map's program is named by its row of the map table. Loading a program checks its
// source against its declaration.
#include "platform/gl/program_layout.h"

#include <QString>
#include <optional>
#include <span>

namespace veltrane {

struct ProgramDeclaration {
    const char* key; // such as "shaders/normal_map.frag"
    const ProgramLayout& (*layout)();
};
std::span<const ProgramDeclaration> shippedPrograms();

// What the program of the key must declare; nothing for other keys.
std::optional<ProgramLayout> programLayout(const QString& key);

// Each program's declaration, defined beside its filler.
const ProgramLayout& normalProgramLayout();    // shaders/normal_map.frag
const ProgramLayout& heightProgramLayout();    // shaders/displacement_map.frag
const ProgramLayout& lightingProgramLayout();  // shaders/lighting_preview.frag
const ProgramLayout& materialProgramLayout();  // shaders/material_preview.frag
const ProgramLayout& aoProgramLayout();        // shaders/ao_map.frag
const ProgramLayout& curvatureProgramLayout(); // shaders/curvature_map.frag
const ProgramLayout& roughnessProgramLayout(); // shaders/roughness_map.frag
const ProgramLayout& ormProgramLayout();       // shaders/orm_map.frag

} // namespace veltrane
