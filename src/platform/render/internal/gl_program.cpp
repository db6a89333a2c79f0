/*
 * Turns a vertex and a fragment source into one linked program and answers uniform lookups from a
 * cache. A GL context must be current for all of it, and a uniform is set on the program in use,
 * so Use comes before Set. A failed Build leaves a fresh object's id_ at 0.
 */
#include "platform/render/internal/gl_program.h"

#include <vector>

namespace bm::render_internal {

namespace {
GLuint Compile(GLenum kind, const char* version, const char* source, std::string& log) {
  GLuint s = glCreateShader(kind);
  // GL joins the two strings, which puts the #version line first; the sources must not carry one
  // of their own.
  const char* parts[] = {version, source};
  glShaderSource(s, 2, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &length);
    // At least one zeroed byte, so an empty log still reads as a C string.
    std::vector<char> text(size_t(std::max(length, 1)));
    glGetShaderInfoLog(s, GLsizei(text.size()), nullptr, text.data());
    log = text.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

GlProgram::~GlProgram() {
  if (id_) glDeleteProgram(id_);
}

bool GlProgram::Build(const char* name, const char* version, const char* vertex, const char* fragment,
                      std::string& error) {
  std::string log;
  GLuint vs = Compile(GL_VERTEX_SHADER, version, vertex, log);
  if (!vs) {
    error = std::string(name) + " vertex shader: " + log;
    return false;
  }
  GLuint fs = Compile(GL_FRAGMENT_SHADER, version, fragment, log);
  if (!fs) {
    glDeleteShader(vs);
    error = std::string(name) + " fragment shader: " + log;
    return false;
  }
  id_ = glCreateProgram();
  glAttachShader(id_, vs);
  glAttachShader(id_, fs);
  glLinkProgram(id_);
  // This only drops our hold: GL keeps attached shaders until the program itself is deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetProgramiv(id_, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(size_t(std::max(length, 1)));
    glGetProgramInfoLog(id_, GLsizei(text.size()), nullptr, text.data());
    error = std::string(name) + " program: " + text.data();
    glDeleteProgram(id_);
    id_ = 0;
    return false;
  }
  return true;
}

GLint GlProgram::Loc(const char* uniform) {
  auto it = locations_.find(uniform);
  if (it != locations_.end()) return it->second;
  GLint loc = glGetUniformLocation(id_, uniform);
  // A missing uniform's -1 is cached too, and GL ignores values set there. A buffer reused for
  // another name would get the first name's location.
  locations_.emplace(uniform, loc);
  return loc;
}

}  // namespace bm::render_internal
