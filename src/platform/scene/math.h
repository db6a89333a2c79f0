/*
 * Supplies the plain values that scene code passes around by copy, with the short operations
 * inline and the longer ones in math.cpp. Euler angles become a Quat, a Quat joins position and
 * scale in a Mat4, and the matrix then moves points between spaces. Products read right to left
 * for both quaternions and matrices: the right-hand operand is applied first. Default values are
 * neutral, with zero vectors, identity rotation and matrix, and opaque white.
 */
#pragma once
// Small vector, quaternion and matrix types for the whole game. Left-handed, Y up, Z forward; rotations
// in Euler degrees apply Z, then X, then Y (roll, pitch, yaw), and quaternions are (x, y, z, w).

#include <algorithm>
#include <cmath>

namespace bm {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr bool operator==(const Vec2&) const = default;
  Vec2& operator+=(Vec2 o) { return *this = *this + o; }
  Vec2& operator-=(Vec2 o) { return *this = *this - o; }
  float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  // Compares components exactly, without tolerance, so results that differ by rounding are
  // unequal.
  constexpr bool operator==(const Vec3&) const = default;
  Vec3& operator+=(Vec3 o) { return *this = *this + o; }
  Vec3& operator-=(Vec3 o) { return *this = *this - o; }
  Vec3& operator*=(float s) { return *this = *this * s; }
  // Index 0, 1 or 2 picks x, y or z by their order in the struct, so that order must stay; the
  // index is not checked.
  float& operator[](int i) { return (&x)[i]; }
  float operator[](int i) const { return (&x)[i]; }
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  // Saves the square root when only comparing lengths; the limit must then be squared too, so
  // 1e-12 here means a length of 1e-6.
  constexpr float SqrLength() const { return x * x + y * y + z * z; }
  Vec3 Normalized() const {
    float l = Length();
    // A vector too short to have a direction becomes zero instead of being divided by almost
    // nothing. LookRotation relies on this to recognise a missing direction.
    return l > 1e-12f ? *this / l : Vec3{};
  }
  static constexpr Vec3 Zero() { return {0, 0, 0}; }
  static constexpr Vec3 One() { return {1, 1, 1}; }
  static constexpr Vec3 Up() { return {0, 1, 0}; }
  static constexpr Vec3 Right() { return {1, 0, 0}; }
  static constexpr Vec3 Forward() { return {0, 0, 1}; }
};
constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Order matters, as swapping the arguments flips the sign: Cross(Up, Forward) is Right, and
// Cross(Forward, Right) is Up.
constexpr Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
// t is not clamped, so 1.5 goes half the distance beyond b.
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr Vec4() = default;
  constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr bool operator==(const Vec4&) const = default;
};

/// Linear RGBA colour, components 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
  // Scales alpha along with the colour: White() * 0.5f is also half transparent.
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
};
inline Color Lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// A rotation, as long as the length is 1. q and -q turn things the same way, yet operator== tells
// them apart; Angle treats them as equal.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr bool operator==(const Quat&) const = default;

  static constexpr Quat Identity() { return {0, 0, 0, 1}; }
  // The axis may have any length but must not be zero, which would leave only w. The quaternion
  // holds half the angle: 90 degrees about Up gives (0, 0.707, 0, 0.707).
  static Quat AngleAxis(float degrees, Vec3 axis) {
    Vec3 n = axis.Normalized();
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
  }
  /// Euler angles in degrees, applied Z first, then X, then Y.
  static Quat Euler(float x_deg, float y_deg, float z_deg) {
    return AngleAxis(y_deg, Vec3::Up()) * AngleAxis(x_deg, Vec3::Right()) * AngleAxis(z_deg, Vec3::Forward());
  }
  static Quat Euler(Vec3 deg) { return Euler(deg.x, deg.y, deg.z); }

  // Applies q first, then this rotation. Lengths multiply too, so rounding errors build up over
  // long chains unless the result is normalised now and then.
  constexpr Quat operator*(Quat q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
            w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
  }
  // Rotates without building a matrix, and needs a unit quaternion. For 90 degrees of yaw on
  // Forward, t is (1.414, 0, 0), t * w adds (1, 0, 0) and the last cross product adds (0, 0, -1),
  // which gives Right.
  constexpr Vec3 operator*(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = Cross(u, v) * 2.0f;
    return v + t * w + Cross(u, t);
  }
  constexpr Quat Inverse() const { return {-x, -y, -z, w}; }  // unit quaternions only
  Quat Normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    // Falls back to the identity, where Vec3 falls back to zero, so that the result is still a
    // usable rotation.
    return l > 1e-12f ? Quat{x / l, y / l, z / l, w / l} : Identity();
  }
  /// Euler angles in degrees (each in [0, 360)), the inverse of Euler().
  Vec3 EulerAngles() const;
};
// For unit quaternions this is the cosine of half the angle between them, up to sign; Angle and
// Slerp build on it.
constexpr float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
/// Angle in degrees between two rotations.
float Angle(Quat a, Quat b);
// Turns at an even rate from a to b by the shorter way; unlike Lerp, it clamps t to 0..1.
Quat Slerp(Quat a, Quat b, float t);
/// Rotation that turns direction `from` onto direction `to`.
Quat FromToRotation(Vec3 from, Vec3 to);
/// Rotation whose forward (Z) is `forward` and whose up is as close to `up` as possible.
Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());

/// Column-major 4x4 matrix (m[column][row]), as GL expects.
struct Mat4 {
  // Each inner brace is a column, so the translation sits in m[3][0..2]. The builders in math.cpp
  // start from this identity and write only the elements that differ.
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static Mat4 Identity() { return {}; }
  static Mat4 TRS(Vec3 t, Quat r, Vec3 s);
  // The angle is the full vertical one, and aspect is width over height. The planes must differ,
  // and near_z must be above 0.
  static Mat4 Perspective(float fov_y_deg, float aspect, float near_z, float far_z);
  static Mat4 Orthographic(float left, float right, float bottom, float top, float near_z, float far_z);
  /// View matrix of a camera at `eye` with rotation `rot` (looking along its +Z).
  static Mat4 View(Vec3 eye, Quat rot);

  Mat4 operator*(const Mat4& o) const;
  Vec3 MultiplyPoint(Vec3 p) const;
  Vec3 MultiplyVector(Vec3 v) const;
  Vec4 operator*(Vec4 v) const;
  Mat4 Inverse() const;
  Mat4 Transposed() const;
  // Sixteen floats, column after column; the pointer is good only while this matrix lives.
  const float* Data() const { return &m[0][0]; }
};

// If lo is above hi, the result is hi.
inline float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
// Lands exactly on the target instead of overshooting: from 0 towards 1 in steps of 0.4 it gives
// 0.4, 0.8, 1. max_delta must not be negative, or the value moves away.
inline float MoveTowards(float cur, float target, float max_delta) {
  if (std::fabs(target - cur) <= max_delta) return target;
  return cur + (target > cur ? max_delta : -max_delta);
}

}  // namespace bm
