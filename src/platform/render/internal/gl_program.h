#pragma once
// A linked GLSL program with its uniform locations looked up once.

#include <epoxy/gl.h>

#include <string>
#include <unordered_map>

#include "platform/scene/math.h"

namespace bm::render_internal {

class GlProgram {
 public:
  GlProgram() = default;
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;
  ~GlProgram();

  /// Compiles and links; on failure `error` holds the driver's log.
  bool Build(const char* name, const char* version, const char* vertex, const char* fragment, std::string& error);
  void Use() const { glUseProgram(id_); }
  /// Location of a uniform named by a string literal (cached by its address).
  GLint Loc(const char* uniform);
  GLuint id() const { return id_; }

  void Set(const char* u, int v) { glUniform1i(Loc(u), v); }
  void Set(const char* u, float v) { glUniform1f(Loc(u), v); }
  void Set(const char* u, Vec2 v) { glUniform2f(Loc(u), v.x, v.y); }
  void Set(const char* u, Vec3 v) { glUniform3f(Loc(u), v.x, v.y, v.z); }
  void Set(const char* u, Vec4 v) { glUniform4f(Loc(u), v.x, v.y, v.z, v.w); }
  void Set(const char* u, const Color& c) { glUniform4f(Loc(u), c.r, c.g, c.b, c.a); }
  void SetRgb(const char* u, const Color& c) { glUniform3f(Loc(u), c.r, c.g, c.b); }
  void Set(const char* u, const Mat4& m) { glUniformMatrix4fv(Loc(u), 1, GL_FALSE, m.Data()); }
  /// The first `count` elements of a uniform array.
  void SetArray(const char* u, const Vec3* v, int count) {
    static_assert(sizeof(Vec3) == 3 * sizeof(float));
    glUniform3fv(Loc(u), count, &v->x);
  }
  void SetArray(const char* u, const Vec4* v, int count) {
    static_assert(sizeof(Vec4) == 4 * sizeof(float));
    glUniform4fv(Loc(u), count, &v->x);
  }

 private:
  GLuint id_ = 0;
  std::unordered_map<const char*, GLint> locations_;  // keyed by the literal's address
};

}  // namespace bm::render_internal
