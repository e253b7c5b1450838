#pragma once
// Plain OpenGL 3.3 core entry points, the same in every current context (Qt's or EGL's).
#ifdef __APPLE__
#include <OpenGL/gl3.h>
#else
#include <GL/gl.h>
#include <GL/glext.h>
#endif
