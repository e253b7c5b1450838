#pragma once
// An OpenGL 3.3 core context with a surface of its own, made current only by its owner. Two kinds:
// Qt's (the studio; needs a display) and EGL surfaceless (headless tools; needs no X server).
#include "platform/result.h"

#include <memory>

namespace veltrane {

class GlContext {
public:
    virtual ~GlContext() = default;
    virtual bool makeCurrent() = 0;
    virtual void doneCurrent() = 0;
    virtual QString describe() const = 0; // e.g. "Qt 4.5 core (llvmpipe ...)" for logs
};
using GlContextRef = std::unique_ptr<GlContext>;

// Needs a QGuiApplication on the calling thread, which must be the GUI thread.
Result<GlContextRef> makeQtGlContext();

// Mesa's surfaceless platform; always fails on macOS.
Result<GlContextRef> makeEglSurfacelessContext();

} // namespace veltrane
