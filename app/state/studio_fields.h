#pragma once
// The fields the studio's interface is rebuilt from: the settings, plus the images, the programs
// and the work status. A plain value; the state class owns the one that counts.
#include "platform/image.h"
#include "platform/shader_instance.h"
#include "settings.h"

#include <QString>
#include <array>
#include <optional>

namespace veltrane {

struct StudioFields : Settings {
    // Programs and their instances: all six present or all absent.
    ProgramRef normalProgram;
    ProgramRef displacementProgram;
    ShaderRef normalShader;
    ShaderRef lightingShader;
    ShaderRef materialShader;
    ShaderRef displacementShader;

    // sourceImage and heightImage are both set or both absent; heightImage is sourceImage itself
    // or a photo prep result made from it.
    ImageRef sourceImage;
    ImageRef heightImage;
    ImageRef normalPreview; // at most 768 on its longer side; never the source or height image
    std::optional<QString> imageName;
    std::optional<QString> selectedExample;

    // The sidebar's two example grids (textures, photos) folded away, so the controls fit a
    // laptop screen. Kept for the session.
    std::array<bool, 2> examplesFolded{false, false};

    Tab activeTab = Tab::Normal;

    // Work status.
    bool busy = false;
    bool buildingNormals = false;
    QString busyMessage = QStringLiteral("Loading…");
    bool normalsStale = true;

    bool shadersReady() const {
        return normalShader && lightingShader && materialShader && displacementShader;
    }
};

} // namespace veltrane
