#include "platform/render/internal/shaders.h"

namespace bm::render_internal {

const char* ShaderVersionLine(bool gles) {
  return gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n"
              : "#version 330 core\n";
}

// ---- lit and unlit surfaces (instanced: one model matrix per instance) ----

const char* const kLitVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_tangent;
layout(location = 4) in vec4 a_model0;
layout(location = 5) in vec4 a_model1;
layout(location = 6) in vec4 a_model2;
layout(location = 7) in vec4 a_model3;

uniform mat4 u_view_proj;
uniform vec4 u_uv_transform;  // tiling xy, offset zw

out vec3 v_world;
out vec3 v_normal;
out vec4 v_tangent;
out vec2 v_uv;

void main() {
  mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
  vec4 world = model * vec4(a_position, 1.0);
  mat3 m = mat3(model);
  // The inverse transpose of a rotation-and-scale matrix: divide by the squared axis scales.
  vec3 inv_sq = vec3(1.0 / max(dot(m[0], m[0]), 1e-12), 1.0 / max(dot(m[1], m[1]), 1e-12),
                     1.0 / max(dot(m[2], m[2]), 1e-12));
  v_normal = m * (a_normal * inv_sq);
  float mirror = dot(cross(m[0], m[1]), m[2]) < 0.0 ? -1.0 : 1.0;
  v_tangent = vec4(m * a_tangent.xyz, a_tangent.w * mirror);
  v_world = world.xyz;
  v_uv = a_uv * u_uv_transform.xy + u_uv_transform.zw;
  gl_Position = u_view_proj * world;
}
)";

const char* const kLitFragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec4 v_tangent;
in vec2 v_uv;

uniform vec4 u_color;
uniform float u_metallic;
uniform float u_smoothness;
uniform float u_normal_strength;
uniform vec3 u_emission;
uniform int u_unlit;
uniform int u_has_normal_map;
uniform sampler2D u_base_map;
uniform sampler2D u_metallic_map;
uniform sampler2D u_normal_map;

uniform vec3 u_camera_pos;
uniform vec3 u_to_sun;       // unit, toward the light
uniform vec3 u_sun_color;    // colour × intensity
uniform vec3 u_ambient_up;
uniform vec3 u_ambient_down;
uniform vec4 u_fog;          // colour, density (0: no fog)

uniform int u_shadows;
uniform mat4 u_light_vp;
uniform sampler2DShadow u_shadow_map;
uniform vec2 u_shadow_texel;
uniform float u_shadow_strength;
uniform float u_shadow_bias;

layout(location = 0) out vec4 frag_color;

float SunVisibility(vec3 n) {
  if (u_shadows == 0) return 1.0;
  // Offset along the normal, more where the light grazes the surface.
  float grazing = 1.0 - clamp(dot(n, u_to_sun), 0.0, 1.0);
  vec4 lp = u_light_vp * vec4(v_world + n * u_shadow_bias * (0.5 + grazing), 1.0);
  vec3 p = lp.xyz / lp.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float lit = 0.0;
  for (int i = 0; i < 4; ++i) {
    vec2 o = vec2(float(i & 1), float(i >> 1)) - 0.5;
    lit += texture(u_shadow_map, vec3(p.xy + o * u_shadow_texel * 1.5, p.z - 0.0005));
  }
  return mix(1.0, lit * 0.25, u_shadow_strength);
}

vec3 ApplyFog(vec3 c) {
  if (u_fog.a <= 0.0) return c;
  float f = exp(-u_fog.a * distance(v_world, u_camera_pos));
  return mix(u_fog.rgb, c, f);
}

void main() {
  vec4 base = u_color * texture(u_base_map, v_uv);
  if (u_unlit != 0) {
    frag_color = vec4(ApplyFog(base.rgb + u_emission), base.a);
    return;
  }
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n = -n;  // the back of a double-sided surface
  if (u_has_normal_map != 0) {
    vec3 t = normalize(v_tangent.xyz - n * dot(n, v_tangent.xyz));
    vec3 b = cross(n, t) * v_tangent.w;
    vec3 tn = texture(u_normal_map, v_uv).xyz * 2.0 - 1.0;
    tn.xy *= u_normal_strength;
    n = normalize(t * tn.x + b * tn.y + n * max(tn.z, 1e-3));
  }
  vec4 ms = texture(u_metallic_map, v_uv);
  float metallic = clamp(u_metallic * ms.r, 0.0, 1.0);
  float smoothness = clamp(u_smoothness * ms.a, 0.0, 1.0);

  vec3 v = normalize(u_camera_pos - v_world);
  vec3 h = normalize(v + u_to_sun);
  float ndl = max(dot(n, u_to_sun), 0.0);
  float visibility = ndl > 0.0 ? SunVisibility(n) : 1.0;

  vec3 albedo = base.rgb;
  vec3 diffuse = albedo * (1.0 - metallic);
  vec3 f0 = mix(vec3(0.04), albedo, metallic);
  float power = exp2(10.0 * smoothness + 1.0);
  float spec = pow(max(dot(n, h), 0.0), power) * (power + 8.0) / 25.13;
  vec3 fresnel = f0 + (1.0 - f0) * pow(1.0 - max(dot(v, h), 0.0), 5.0);

  vec3 ambient = mix(u_ambient_down, u_ambient_up, n.y * 0.5 + 0.5);
  // No environment map: metals reflect the sky's ambient light, more of it the smoother they are.
  vec3 c = diffuse * ambient + f0 * ambient * mix(0.35, 1.0, smoothness);
  c += (diffuse + fresnel * spec) * u_sun_color * ndl * visibility;
  c += u_emission;
  frag_color = vec4(ApplyFog(c), base.a);
}
)";

// ---- shadow map ----

const char* const kDepthVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 4) in vec4 a_model0;
layout(location = 5) in vec4 a_model1;
layout(location = 6) in vec4 a_model2;
layout(location = 7) in vec4 a_model3;
uniform mat4 u_view_proj;
void main() {
  gl_Position = u_view_proj * mat4(a_model0, a_model1, a_model2, a_model3) * vec4(a_position, 1.0);
}
)";

const char* const kDepthFragment = R"(
layout(location = 0) out vec4 frag_color;
void main() { frag_color = vec4(1.0); }
)";

// ---- sky: one triangle over the screen at the far plane ----

const char* const kSkyVertex = R"(
out vec2 v_ndc;
void main() {
  vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
  v_ndc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(
in vec2 v_ndc;
uniform mat4 u_inv_view_proj;
uniform vec3 u_camera_pos;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform vec3 u_sun_color;
uniform vec3 u_to_sun;
uniform float u_sun_cos;     // cosine of the disc's angular radius
uniform float u_stars;
uniform vec4 u_fog;          // colour, density
layout(location = 0) out vec4 frag_color;

float Hash(vec3 q) { return fract(sin(dot(q, vec3(12.9898, 78.233, 37.719))) * 43758.5453); }

void main() {
  vec4 far_point = u_inv_view_proj * vec4(v_ndc, 1.0, 1.0);
  vec3 d = normalize(far_point.xyz / far_point.w - u_camera_pos);
  float up = d.y;
  vec3 c = up >= 0.0 ? mix(u_horizon, u_top, smoothstep(0.0, 0.5, up))
                     : mix(u_horizon, u_ground, smoothstep(0.0, 0.15, -up));
  if (u_stars > 0.0 && up > 0.0) {
    float star = step(1.0 - 0.0025 * u_stars, Hash(floor(d * 280.0)));
    c += vec3(star) * smoothstep(0.0, 0.25, up) * 0.8;
  }
  float toward = dot(d, u_to_sun);
  float disc = smoothstep(u_sun_cos - 0.00015, u_sun_cos + 0.00015, toward);
  c = mix(c, u_sun_color, disc);
  c += u_sun_color * pow(max(toward, 0.0), 200.0) * 0.3;
  // The fog hides the horizon the way it hides far ground; the sky high above stays clear.
  if (u_fog.a > 0.0) {
    float haze = (1.0 - exp(-u_fog.a * 1500.0)) * (1.0 - smoothstep(0.0, 0.35, max(up, 0.0)));
    c = mix(c, u_fog.rgb, haze);
  }
  frag_color = vec4(c, 1.0);
}
)";

// ---- lines and particles: coloured, textured by a soft disc for particles, fogged ----

const char* const kEffectVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_uv;   // particles: corner in -1..1; lines: (0, 0)
uniform mat4 u_view_proj;
out vec4 v_color;
out vec2 v_uv;
out vec3 v_world;
void main() {
  v_color = a_color;
  v_uv = a_uv;
  v_world = a_position;
  gl_Position = u_view_proj * vec4(a_position, 1.0);
}
)";

const char* const kEffectFragment = R"(
in vec4 v_color;
in vec2 v_uv;
in vec3 v_world;
uniform vec3 u_camera_pos;
uniform vec4 u_fog;
uniform int u_soft;   // particles fade out toward the edge of their disc
layout(location = 0) out vec4 frag_color;
void main() {
  vec4 c = v_color;
  if (u_soft != 0) {
    float r = length(v_uv);
    if (r > 1.0) discard;
    c.a *= 1.0 - smoothstep(0.35, 1.0, r);
  }
  if (u_fog.a > 0.0) c.rgb = mix(u_fog.rgb, c.rgb, exp(-u_fog.a * distance(v_world, u_camera_pos)));
  frag_color = c;
}
)";

// ---- the interface: quads in screen pixels ----

const char* const kInterfaceVertex = R"(
layout(location = 0) in vec2 a_position;  // pixels, origin bottom-left
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_local;     // pixels from the quad's centre along its own axes
layout(location = 4) in vec4 a_shape;     // half width, half height, corner radius, mode
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out vec2 v_local;
out vec4 v_shape;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_local = a_local;
  v_shape = a_shape;
  gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kInterfaceFragment = R"(
in vec2 v_uv;
in vec4 v_color;
in vec2 v_local;
in vec4 v_shape;
uniform sampler2D u_texture;
layout(location = 0) out vec4 frag_color;
void main() {
  vec4 t = texture(u_texture, v_uv);
  vec4 c = v_color;
  if (v_shape.w > 0.5) c.a *= t.a;  // a glyph coverage mask
  else c *= t;
  float r = v_shape.z;
  if (r > 0.0) {
    vec2 q = abs(v_local) - (v_shape.xy - vec2(r));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    c.a *= clamp(0.5 - d, 0.0, 1.0);
  }
  frag_color = c;
}
)";

}  // namespace bm::render_internal
