#pragma once
// GLSL sources of the renderer, written in the common subset of GLSL 3.30 core and GLSL ES 3.00: a
// build for GLES 3.0 only changes the version line that ShaderVersionLine() gives.

namespace bm::render_internal {

/// "#version 330 core" or "#version 300 es" with default precisions.
const char* ShaderVersionLine(bool gles);

extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kEffectVertex;
extern const char* const kEffectFragment;
extern const char* const kInterfaceVertex;
extern const char* const kInterfaceFragment;

}  // namespace bm::render_internal
