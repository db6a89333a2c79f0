/*
 * Holds the GLSL text for surfaces, depth passes, sky, effects and interface, written without a
 * #version so that the line from ShaderVersionLine can go in front and one text serves both
 * desktop GL and GLES. The vertex and fragment halves meet through variables of equal name and
 * type, so a change to one side has to be made on the other or linking can fail. Uniforms are
 * matched by name at run time, where a misspelt one raises no link error. Surface attributes must
 * keep the numbers of kAttrPosition to kAttrModel, while effects and interface use layouts of
 * their own.
 */
#include "platform/render/internal/shaders.h"

namespace bm::render_internal {

// Chooses the text that goes in front of a shader source. `gles` must describe the context that
// will compile it, since an ES driver refuses `330 core` and a desktop one may refuse `300 es`. It
// has to be the first string handed to GL, because GLSL ES accepts nothing before #version; the
// raw strings below open with a line break, which is fine once this text precedes them. The result
// is a literal, so the pointer stays valid for the whole run.
const char* ShaderVersionLine(bool gles) {
  // The ES fragment stage has no default precision for float, and sampler2DShadow has none in
  // either stage, so the lit shader would not compile without these lines. Integers default to
  // high precision in the vertex stage but medium in the fragment stage. Giving both halves the
  // same lines also keeps a uniform they share, such as u_uv_transform, at one precision, which
  // linking requires. World positions and the sky's hash, with its factor of 43758.5453, need the
  // high range as well. The last newline keeps the source from running into the prefix.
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

// The depth pre-pass computes the same position the same way: its depths and these match exactly.
invariant gl_Position;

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

#define MAX_POINT_LIGHTS 8
#define SURFACE_LIT 0
#define SURFACE_UNLIT 1
#define SURFACE_TERRAIN 2
#define SURFACE_WATER 3

uniform vec4 u_color;
uniform float u_metallic;
uniform float u_smoothness;
uniform float u_normal_strength;
uniform vec3 u_emission;
uniform int u_surface;
uniform int u_has_normal_map;
uniform sampler2D u_base_map;
uniform sampler2D u_metallic_map;
uniform sampler2D u_normal_map;
uniform vec4 u_uv_transform;  // tiling xy, offset zw (terrain: world units per texture repeat in x)

uniform vec3 u_camera_pos;
uniform vec3 u_to_sun;       // unit, toward the light
uniform vec3 u_sun_color;    // colour × intensity
uniform vec3 u_ambient_up;
uniform vec3 u_ambient_down;
uniform vec3 u_sky_horizon;  // what smooth water reflects near the horizon
uniform vec3 u_sky_top;
uniform vec4 u_fog;          // colour, density (0: no fog)
uniform float u_fog_end;     // distance at which the fog hides everything (0: only the density counts)
uniform float u_exposure;
uniform float u_time;        // seconds, for moving water

uniform int u_point_count;
uniform vec4 u_point_pos[MAX_POINT_LIGHTS];    // position, range
uniform vec3 u_point_color[MAX_POINT_LIGHTS];  // colour × intensity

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
  float d = distance(v_world, u_camera_pos);
  float f = exp(-u_fog.a * d);
  // The far edge of the world fades into the haze instead of ending in a line against the sky.
  if (u_fog_end > 0.0) f *= 1.0 - smoothstep(u_fog_end * 0.55, u_fog_end, d);
  return mix(u_fog.rgb, c, f);
}

// Exposure, then a soft shoulder: colours up to 0.8 stay as they are, brighter ones bend toward 0.96
// without reaching it, so a highlight never burns a face to flat white.
vec3 ToneMap(vec3 c) {
  c *= u_exposure;
  vec3 over = max(c - 0.8, 0.0);
  return min(c, 0.8) + 0.16 * (1.0 - exp(-over / 0.16));
}

// The ground's own look: grass, rock on slopes, dirt on paths, sand by the water, from one detail map
// (r: grass, g: rock, b: dirt and sand, a: broad patches) sampled in world space.
vec3 TerrainAlbedo(vec3 n) {
  float scale = 1.0 / max(u_uv_transform.x, 0.001);
  vec4 fine = texture(u_base_map, v_world.xz * scale);
  float broad = texture(u_base_map, v_world.xz * scale * 0.07).a;
  vec3 grass = mix(vec3(0.30, 0.48, 0.20), vec3(0.46, 0.58, 0.26), broad) * (0.75 + 0.5 * fine.r);
  vec3 rock = vec3(0.46, 0.44, 0.41) * (0.7 + 0.6 * fine.g);
  vec3 dirt = vec3(0.50, 0.39, 0.26) * (0.8 + 0.4 * fine.b);
  vec3 sand = vec3(0.78, 0.71, 0.52) * (0.88 + 0.24 * fine.b);
  float slope = 1.0 - smoothstep(0.74, 0.86, n.y + (fine.g - 0.5) * 0.08);
  vec3 c = mix(grass, dirt, smoothstep(0.35, 0.65, v_uv.x + (fine.b - 0.5) * 0.3));
  c = mix(c, sand, smoothstep(0.3, 0.7, v_uv.y + (fine.r - 0.5) * 0.25));
  // Wet sand right at the waterline is darker.
  c *= 1.0 - 0.3 * smoothstep(0.85, 1.0, v_uv.y);
  return mix(c, rock, slope);
}

// Small moving waves: the slope of a few travelling sines in world space.
vec3 WaterNormal() {
  vec2 p = v_world.xz;
  vec2 slope = vec2(0.0);
  const vec3 waves[4] = vec3[4](vec3(0.8, 0.6, 0.9), vec3(-0.5, 0.85, 1.7), vec3(0.2, -0.98, 2.9),
                                vec3(-0.9, -0.3, 4.3));
  for (int i = 0; i < 4; ++i) {
    vec2 dir = waves[i].xy;
    float k = waves[i].z;
    float phase = dot(dir, p) * k + u_time * sqrt(9.8 * k);
    slope += dir * cos(phase) * (0.09 / k);
  }
  // Far away the small waves blur into a calmer surface instead of shimmering bands.
  slope *= u_normal_strength / (1.0 + distance(v_world, u_camera_pos) * 0.04);
  return normalize(vec3(-slope.x, 1.0, -slope.y));
}

vec3 PointLights(vec3 n, vec3 v, vec3 diffuse, vec3 f0, float power, float norm) {
  vec3 sum = vec3(0.0);
  for (int i = 0; i < MAX_POINT_LIGHTS; ++i) {
    if (i >= u_point_count) break;
    vec3 to_light = u_point_pos[i].xyz - v_world;
    float d = length(to_light);
    float range = u_point_pos[i].w;
    if (d >= range) continue;
    vec3 l = to_light / max(d, 1e-4);
    float x = d / range;
    float window = clamp(1.0 - x * x, 0.0, 1.0);
    float falloff = window * window / (1.0 + 8.0 * x * x);
    float ndl = max(dot(n, l), 0.0);
    vec3 h = normalize(v + l);
    float spec = min(pow(max(dot(n, h), 0.0), power) * norm, 4.0);
    sum += (diffuse + f0 * spec) * u_point_color[i] * ndl * falloff;
  }
  return sum;
}

void main() {
  vec4 base = u_color;
  if (u_surface != SURFACE_TERRAIN) base *= texture(u_base_map, v_uv);
  if (u_surface == SURFACE_UNLIT) {
    frag_color = vec4(ApplyFog(ToneMap(base.rgb + u_emission)), base.a);
    return;
  }
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n = -n;  // the back of a double-sided surface
  if (u_surface == SURFACE_WATER) n = WaterNormal();
  if (u_has_normal_map != 0) {
    vec3 t = normalize(v_tangent.xyz - n * dot(n, v_tangent.xyz));
    vec3 b = cross(n, t) * v_tangent.w;
    vec3 tn = texture(u_normal_map, v_uv).xyz * 2.0 - 1.0;
    tn.xy *= u_normal_strength;
    n = normalize(t * tn.x + b * tn.y + n * max(tn.z, 1e-3));
  }
  if (u_surface == SURFACE_TERRAIN) base.rgb *= TerrainAlbedo(n);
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
  float norm = (power + 8.0) / 25.13;
  // A bounded highlight: the normalised peak is capped, and rough surfaces get less of the grazing boost.
  float spec = min(pow(max(dot(n, h), 0.0), power) * norm, 4.0);
  vec3 fresnel = f0 + (max(vec3(smoothness), f0) - f0) * pow(1.0 - max(dot(v, h), 0.0), 5.0);

  vec3 ambient = mix(u_ambient_down, u_ambient_up, n.y * 0.5 + 0.5);
  vec3 c;
  float alpha = base.a;
  if (u_surface == SURFACE_WATER) {
    // Deep colour below, the sky mirrored above it, more of the sky the flatter the view.
    float cos_v = max(dot(n, v), 0.0);
    float f = 0.02 + 0.98 * pow(1.0 - cos_v, 5.0);
    vec3 r = reflect(-v, n);
    vec3 sky = mix(u_sky_horizon, u_sky_top, smoothstep(0.0, 0.6, max(r.y, 0.0)));
    vec3 body = albedo * (ambient + u_sun_color * (0.35 + 0.65 * ndl) * visibility * 0.6);
    c = mix(body, sky, f) + u_sun_color * spec * f * 2.0 * visibility;
    alpha = mix(base.a, 1.0, f);
  } else {
    // No environment map: metals reflect the sky's ambient light, more of it the smoother they are.
    c = diffuse * ambient + f0 * ambient * mix(0.35, 1.0, smoothness);
    c += (diffuse + fresnel * spec) * u_sun_color * ndl * visibility;
  }
  c += PointLights(n, v, diffuse, f0, power, norm);
  c += u_emission;
  frag_color = vec4(ApplyFog(ToneMap(c)), alpha);
}
)";

// ---- shadow map and the camera's depth pre-pass ----

const char* const kDepthVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 4) in vec4 a_model0;
layout(location = 5) in vec4 a_model1;
layout(location = 6) in vec4 a_model2;
layout(location = 7) in vec4 a_model3;
uniform mat4 u_view_proj;
// Also the camera's depth pre-pass: the position is found exactly as the lit surfaces find it.
invariant gl_Position;
void main() {
  mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
  vec4 world = model * vec4(a_position, 1.0);
  gl_Position = u_view_proj * world;
}
)";

// The colour carries no information: the depth comes from gl_Position during rasterisation. No
// texture is read, so a transparent texel writes depth as if it were solid. The vertex half reads
// only locations 0 and 4 to 7, so vertex arrays built for the lit surfaces serve here too.
// `invariant` promises equal results only for equal expressions on equal inputs, so the model,
// world and gl_Position steps must change in kLitVertex and kDepthVertex together; otherwise
// rounding could put a surface slightly behind its own pre-pass depth and hide it in patches.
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
uniform vec4 u_clouds;       // colour, cover (0: clear)
uniform float u_time;
uniform vec4 u_fog;          // colour, density
layout(location = 0) out vec4 frag_color;

float Hash(vec3 q) { return fract(sin(dot(q, vec3(12.9898, 78.233, 37.719))) * 43758.5453); }
float Hash2(vec2 q) { return fract(sin(dot(q, vec2(127.1, 311.7))) * 43758.5453); }
float Noise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(Hash2(i), Hash2(i + vec2(1.0, 0.0)), f.x), mix(Hash2(i + vec2(0.0, 1.0)), Hash2(i + vec2(1.0)), f.x),
             f.y);
}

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
  // Clouds on a layer high above, drifting slowly, thinning toward the horizon.
  if (u_clouds.a > 0.0 && up > 0.01) {
    vec2 p = d.xz / (up + 0.08) * 1.6 + vec2(u_time * 0.012, u_time * 0.004);
    float n = Noise(p) * 0.55 + Noise(p * 2.3 + 7.1) * 0.3 + Noise(p * 5.1 + 3.7) * 0.15;
    float cover = smoothstep(1.0 - u_clouds.a, 1.0 - u_clouds.a + 0.35, n) * smoothstep(0.01, 0.2, up);
    vec3 lit_cloud = u_clouds.rgb * (0.85 + 0.3 * pow(max(toward, 0.0), 4.0));
    c = mix(c, lit_cloud, cover * 0.9);
  }
  // The fog hides the horizon the way it hides far ground; the sky high above stays clear.
  if (u_fog.a > 0.0) {
    float haze = (1.0 - exp(-u_fog.a * 1500.0)) * (1.0 - smoothstep(0.0, 0.3, max(up, 0.0)));
    c = mix(c, u_fog.rgb, max(haze, 1.0 - smoothstep(0.0, 0.06, up)));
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

// Positions arrive in world space, so no model matrix is needed and v_world is the vertex position
// itself. For soft discs the length of the corner coordinate is the radius: up to 0.35 alpha is
// unchanged, at 0.675 it is halved, and beyond 1 the fragment is discarded, so the quad's corners
// write neither colour nor depth. A line's (0, 0) gives radius 0 and would stay unfaded even with
// u_soft set. Fog changes colour but not alpha: at density 0.01 and distance 100, exp(-1) keeps 37
// percent of the colour. Unlike ApplyFog, there is no far-edge fade.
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

// The rounded outline is a signed distance in pixels, negative inside, which is why a_local and
// a_shape must be in pixels too: the final clamp then fades alpha over one pixel. For half size 50
// by 20 and radius 8, the edge point (50, 0) gives q = (8, -12), d = 0 and half alpha; the corner
// (50, 20) gives q = (8, 8), d = 3.3 and none. Radius 0 skips this and keeps the quad's hard
// edges. In mask mode only the texture's alpha counts, so glyphs take their colour from the
// vertices.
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
