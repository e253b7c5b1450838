#include "programs/program_layouts.h"

namespace veltrane {

std::span<const ProgramDeclaration> shippedPrograms() {
    static const ProgramDeclaration programs[] = {
        {"shaders/normal_map.frag", normalProgramLayout},
        {"shaders/displacement_map.frag", heightProgramLayout},
        {"shaders/lighting_preview.frag", lightingProgramLayout},
        {"shaders/material_preview.frag", materialProgramLayout},
        // The rest of a PBR set; each reads a height plane (height_plane.h).
        {"shaders/ao_map.frag", aoProgramLayout},
        {"shaders/curvature_map.frag", curvatureProgramLayout},
        {"shaders/roughness_map.frag", roughnessProgramLayout},
        {"shaders/orm_map.frag", ormProgramLayout},
    };
    return programs;
}

std::optional<ProgramLayout> programLayout(const QString& key) {
    for (const ProgramDeclaration& program : shippedPrograms())
        if (key == QLatin1String(program.key))
            return program.layout();
    return std::nullopt;
}

} // namespace veltrane
