/*
 * Keeps GL copies of meshes and textures in step with their CPU objects. A draw calls Get, which
 * uploads when the entry is new or its version differs from the source's, and otherwise hands back
 * the stored object. Entries hold weak references, so the caches keep nothing alive, and Sweep
 * deletes the GL objects whose source has gone. The context that owns those objects must be
 * current throughout, destructors included.
 */
#include "platform/render/internal/gpu_cache.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace bm::render_internal {

bool SoftwareRasteriser() {
  // One driver serves every context of the process: asked once.
  static const bool soft = [] {
    // Without a current context this is null, which counts as hardware, and the static keeps that
    // answer until exit: make a context current before the first call.
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string name = r ? r : "";
    for (const char* s : {"llvmpipe", "softpipe", "swrast", "SwiftShader"})
      if (name.find(s) != std::string::npos) return true;
    return false;
  }();
  return soft;
}

namespace {
void Release(GpuMesh& g) {
  if (g.vao) glDeleteVertexArrays(1, &g.vao);
  if (g.vbo) glDeleteBuffers(1, &g.vbo);
  if (g.ibo) glDeleteBuffers(1, &g.ibo);
  // Zeroed names stop a second delete and make Get treat the mesh as not uploaded.
  g = {};
}

void Upload(const Mesh& m, GpuMesh& g) {
  const size_t n = m.positions.size();
  std::vector<Vec3> computed;
  const std::vector<Vec3>* normals = &m.normals;
  // Normals count only if there is one per vertex. Otherwise they are worked out on a copy, which
  // leaves the shared mesh and its version untouched.
  if (m.normals.size() != n) {
    Mesh copy = m;
    copy.RecalculateNormals();
    computed = std::move(copy.normals);
    normals = &computed;
  }
  constexpr size_t kFloats = 12;  // position 3, normal 3, uv 2, tangent 4
  std::vector<float> data(n * kFloats);
  for (size_t i = 0; i < n; ++i) {
    float* v = &data[i * kFloats];
    const Vec3& p = m.positions[i];
    const Vec3& nn = (*normals)[i];
    // Short arrays are padded: a vertex past their end gets uv (0, 0) and a tangent along +x.
    Vec2 uv = i < m.uvs.size() ? m.uvs[i] : Vec2{};
    Vec4 t = i < m.tangents.size() ? m.tangents[i] : Vec4{1, 0, 0, 1};
    float values[kFloats] = {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y, t.x, t.y, t.z, t.w};
    std::memcpy(v, values, sizeof(values));
  }
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
  }
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  // 12 floats make 48 bytes per vertex; the uv at float 6 starts at byte 24, the tangent at byte
  // 32.
  const GLsizei stride = GLsizei(kFloats * sizeof(float));
  auto attr = [&](GLuint loc, int count, size_t offset) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, count, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset * sizeof(float)));
  };
  attr(kAttrPosition, 3, 0);
  attr(kAttrNormal, 3, 3);
  attr(kAttrUv, 2, 6);
  attr(kAttrTangent, 4, 8);
  // The index buffer binding belongs to the vertex array, so it is made while g.vao is bound.
  // Unbinding the array afterwards keeps later index bindings out of it.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices.size() * sizeof(uint32_t)), m.indices.data(),
               GL_STATIC_DRAW);
  glBindVertexArray(0);
  g.index_count = GLsizei(m.indices.size());
  g.version = m.version();
}
}  // namespace

MeshCache::~MeshCache() {
  for (auto& [id, g] : meshes_) Release(g);
}

GpuMesh* MeshCache::Get(const std::shared_ptr<Mesh>& mesh) {
  // Tested before the map lookup, so empty meshes leave no entry behind.
  if (!mesh || mesh->indices.empty() || mesh->positions.empty()) return nullptr;
  // Map elements do not move when others are added, so the returned pointer holds until Sweep
  // erases the entry.
  GpuMesh& g = meshes_[mesh->id()];
  if (g.vao == 0 || g.version != mesh->version()) {
    Upload(*mesh, g);
    g.owner = mesh;
  }
  return &g;
}

void MeshCache::Sweep() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second.owner.expired()) {
      Release(it->second);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
}

void BindInstanceMatrices(GLuint buffer, size_t byte_offset) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  // A mat4 attribute fills four locations, one per column, 16 bytes apart; divisor 1 steps them
  // once per instance instead of once per vertex.
  for (GLuint i = 0; i < 4; ++i) {
    glEnableVertexAttribArray(kAttrModel + i);
    glVertexAttribPointer(kAttrModel + i, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4),
                          reinterpret_cast<void*>(byte_offset + i * 4 * sizeof(float)));
    glVertexAttribDivisor(kAttrModel + i, 1);
  }
}

// ---- textures ----

TextureCache::~TextureCache() {
  for (auto& [ptr, e] : textures_) {
    // Textures that outlive the cache must not keep the name of a deleted GL object.
    if (auto t = e.owner.lock()) t->gl_id = 0, t->gl_version = 0;
    glDeleteTextures(1, &e.id);
  }
}

void TextureCache::Upload(Texture& t, Entry& e) {
  if (!e.id) glGenTextures(1, &e.id);
  glBindTexture(GL_TEXTURE_2D, e.id);
  // Rows arrive from the top; GL's first row is the bottom one (texture v = 0).
  const int w = t.width(), h = t.height();
  const std::vector<uint8_t>& src = t.pixels();
  std::vector<uint8_t> flipped(src.size());
  const size_t row = size_t(w) * 4;
  // With h = 4, source row 0 goes to row 3 and row 3 to row 0.
  for (int y = 0; y < h; ++y) std::memcpy(&flipped[size_t(h - 1 - y) * row], &src[size_t(y) * row], row);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
  GLint wrap = t.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  GLint mag = t.linear_filter ? GL_LINEAR : GL_NEAREST;
  GLint min = mag;
  if (t.mipmaps) {
    glGenerateMipmap(GL_TEXTURE_2D);
    // A mipmap filter is chosen only when the levels exist; without them GL would treat the
    // texture as incomplete.
    min = t.linear_filter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
  }
  e.anisotropy = 1;
  ApplyAnisotropy(t, e);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
  e.version = t.version();
  t.gl_id = e.id;
  t.gl_version = e.version;
}

void TextureCache::SetAnisotropy(float anisotropy) {
  // Zero or less means automatic: 1 on a CPU driver, where extra samples are costly, else 8.
  if (anisotropy <= 0) anisotropy = SoftwareRasteriser() ? 1.0f : 8.0f;
  anisotropy_ = std::clamp(anisotropy, 1.0f, 16.0f);
}

void TextureCache::ApplyAnisotropy(const Texture& t, Entry& e) {
  // Ground seen at a grazing angle stays sharp where the driver can filter along the slope.
  static const bool supported = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                                epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
  if (!supported || !t.mipmaps || !t.linear_filter || e.anisotropy == anisotropy_) return;
  glBindTexture(GL_TEXTURE_2D, e.id);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy_);
  e.anisotropy = anisotropy_;
}

GLuint TextureCache::Get(const std::shared_ptr<Texture>& texture, GLuint fallback) {
  if (!texture) return fallback;
  Entry& e = textures_[texture.get()];
  // The same address may hold a newer texture after the old one went away.
  if (e.owner.lock() != texture) {
    // An old GL name stays in e.id, so an upload refills that object instead of making another.
    e.owner = texture;
    e.version = 0;
  }
  // An unchanged texture still picks up a new anisotropy setting here, without sending its pixels
  // again. Either path may rebind the active texture unit, so bind the result after this call.
  if (!e.id || e.version != texture->version()) Upload(*texture, e);
  else ApplyAnisotropy(*texture, e);
  return e.id;
}

void TextureCache::Sweep() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.owner.expired()) {
      glDeleteTextures(1, &it->second.id);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace bm::render_internal
