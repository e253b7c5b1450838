#include "programs/program_layouts.h"

#include "maps/map_table.h"

#include <vector>

namespace veltrane {

std::span<const ProgramDeclaration> shippedPrograms() {
    // The maps' programs come from the map table; the previews' are the views' own.
    static const std::vector<ProgramDeclaration> programs = [] {
        std::vector<ProgramDeclaration> out;
        for (const MapRow& map : mapTable())
            if (map.programKey)
                out.push_back({map.programKey, map.layout});
        out.push_back({"shaders/lighting_preview.frag", lightingProgramLayout});
        out.push_back({"shaders/material_preview.frag", materialProgramLayout});
        return out;
    }();
    return programs;
}

std::optional<ProgramLayout> programLayout(const QString& key) {
    for (const ProgramDeclaration& program : shippedPrograms())
        if (key == QLatin1String(program.key))
            return program.layout();
    return std::nullopt;
}

} // namespace veltrane
