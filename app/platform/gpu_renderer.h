#pragma once
// The offscreen GPU renderer: compiles fragment programs and rasterises shader instances.
#include "platform/image.h"
#include "platform/result.h"
#include "platform/shader_instance.h"

#include <QByteArray>
#include <QSize>
#include <QString>

namespace veltrane {

enum class RenderFormat { Rgba8, Rgba16 };

class GpuRenderer {
public:
    virtual ~GpuRenderer() = default;
    virtual Result<ProgramRef> loadProgram(const QString& key,
                                           const QByteArray& fragmentSource) = 0;
    // Fills a target of the given pixel size (clamped to 1..2048 a side) with the program; row 0
    // of the returned image is the top of the target.
    virtual Result<ImageRef> render(const ShaderInstance& shader, QSize pixels,
                                    RenderFormat format = RenderFormat::Rgba8) = 0;
};

} // namespace veltrane
