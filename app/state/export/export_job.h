#pragma once
// One map export's drawing, shared by the single exports and Export all.
#include "export/map_export.h"
#include "platform/gl/shader_instance.h"
#include "platform/images/image.h"

#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

namespace veltrane {

// What one export draws: the program, how its slots are filled from the settings as they are when
// the render runs, and whether it reads a height plane instead of the height image itself.
struct ExportJob {
    QString word; // in the busy text and the errors
    QString file; // the proposed name
    ProgramRef program;
    MapId map; // the encoder's layout hint
    std::optional<int> planeChannel;
    std::function<void(ShaderInstance&, QSizeF, const ImageRef&)> fill;
};

} // namespace veltrane
