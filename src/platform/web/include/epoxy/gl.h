// The browser build draws through WebGL2, which is GLES 3.0: the renderer's GL header and its extension
// test, for that context.
#pragma once
#include <GLES3/gl3.h>

#include <cstring>

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif

inline void glClearDepth(double depth) { glClearDepthf(float(depth)); }

inline bool epoxy_has_gl_extension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    // WebGL names extensions without the GL_ prefix of desktop GL.
    if (e && (std::strcmp(e, name) == 0 || (std::strncmp(name, "GL_", 3) == 0 && std::strcmp(e, name + 3) == 0)))
      return true;
  }
  return false;
}
