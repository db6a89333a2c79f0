#pragma once
// GPU copies of meshes and textures, made on first use and again after the CPU side changed, and let go
// once their CPU side is gone (Sweep).

#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/render/mesh.h"
#include "platform/render/texture.h"

namespace bm::render_internal {

struct GpuMesh {
  GLuint vao = 0;
  GLuint vbo = 0;
  GLuint ibo = 0;
  GLsizei index_count = 0;
  uint64_t version = 0;
  std::weak_ptr<const Mesh> owner;
};

/// Vertex attribute locations shared by the surface shaders.
enum : GLuint { kAttrPosition = 0, kAttrNormal = 1, kAttrUv = 2, kAttrTangent = 3, kAttrModel = 4 };

class MeshCache {
 public:
  MeshCache() = default;
  MeshCache(const MeshCache&) = delete;
  MeshCache& operator=(const MeshCache&) = delete;
  ~MeshCache();
  /// The uploaded mesh (uploading it if new or changed); nullptr for an empty mesh.
  GpuMesh* Get(const std::shared_ptr<Mesh>& mesh);
  void Sweep();
  size_t size() const { return meshes_.size(); }

 private:
  std::unordered_map<uint64_t, GpuMesh> meshes_;
};

class TextureCache {
 public:
  TextureCache() = default;
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  ~TextureCache();
  /// The GL texture of `texture` (uploaded as needed), or `fallback` for nullptr.
  GLuint Get(const std::shared_ptr<Texture>& texture, GLuint fallback);
  void Sweep();
  size_t size() const { return textures_.size(); }

 private:
  struct Entry {
    std::weak_ptr<Texture> owner;
    GLuint id = 0;
    uint64_t version = 0;
  };
  void Upload(Texture& t, Entry& e);
  std::unordered_map<const Texture*, Entry> textures_;
};

/// True when the current context draws on the CPU (Mesa's llvmpipe and the like).
bool SoftwareRasteriser();

/// Binds an instance buffer's model matrices, starting at `byte_offset`, to the bound vertex array.
void BindInstanceMatrices(GLuint buffer, size_t byte_offset);

}  // namespace bm::render_internal
