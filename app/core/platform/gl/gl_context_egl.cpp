#include "platform/gl/gl_context.h"

#ifndef __APPLE__
#include "platform/cpu_placement.h"
#include "platform/gl/gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstring>

namespace veltrane {
namespace {

QString eglErrorText(const char* what) {
    return QStringLiteral("%1 failed (EGL error 0x%2)")
        .arg(QLatin1String(what))
        .arg(eglGetError(), 4, 16, QLatin1Char('0'));
}

bool hasExtension(const char* list, const char* name) {
    if (!list)
        return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)); p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
            return true;
    return false;
}

class EglSurfacelessContext final : public GlContext {
public:
    EglSurfacelessContext(EGLDisplay display, EGLContext context)
        : display_(display)
        , context_(context) {}

    ~EglSurfacelessContext() override {
        if (eglGetCurrentContext() == context_)
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
        // The display is not terminated: the surfaceless display is one per process, and other
        // contexts on it would die with it.
    }

    bool makeCurrent() override {
        return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
    }
    void doneCurrent() override {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    QString describe() const override {
        const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        return QStringLiteral("EGL surfaceless (%1)").arg(QLatin1String(r ? r : "?"));
    }

private:
    EGLDisplay display_;
    EGLContext context_;
};

} // namespace

Result<GlContextRef> makeEglSurfacelessContext() {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
        return Error{
            QStringLiteral("EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)")};
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return Error{QStringLiteral("EGL lacks eglGetPlatformDisplayEXT")};

    EGLDisplay display =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        return Error{eglErrorText("eglGetPlatformDisplayEXT(surfaceless)")};
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
        return Error{eglErrorText("eglInitialize")};
    if (!hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context"))
        return Error{QStringLiteral("EGL display lacks EGL_KHR_surfaceless_context")};
    if (!eglBindAPI(EGL_OPENGL_API))
        return Error{eglErrorText("eglBindAPI(EGL_OPENGL_API)")};

    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount < 1)
        return Error{eglErrorText("eglChooseConfig(OpenGL)")};

    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        3,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
        return Error{eglErrorText("eglCreateContext(OpenGL 3.3 core)")};

    auto gl = std::make_unique<EglSurfacelessContext>(display, context);
    if (!gl->makeCurrent())
        return Error{eglErrorText("eglMakeCurrent(surfaceless)")};
    pinRasterThreads(); // the context's rasterising threads exist now
    return GlContextRef(std::move(gl));
}

} // namespace veltrane

#else

namespace veltrane {
Result<GlContextRef> makeEglSurfacelessContext() {
    return Error{QStringLiteral("EGL surfaceless contexts are not available on macOS")};
}
} // namespace veltrane

#endif
