/*
 * Reads Euler angles out of quaternions, builds and blends rotations, and makes, multiplies and
 * inverts the 4x4 matrices that carry poses and projections. A pose enters a matrix through TRS,
 * is chained with operator*, and is undone by Inverse, which View uses to turn a camera pose into
 * a view matrix. The functions share no state and expect unit quaternions. LookRotation and
 * Inverse answer input without a usable result with the identity.
 */
#include "platform/scene/math.h"

namespace bm {

namespace {

// fmod keeps the sign of its input, so -90 stays -90 and needs 360 added to become 270. A tiny
// negative such as -1e-9 rounds to exactly 360 in that addition, which the last test brings back
// to 0.
float Wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

}  // namespace

Vec3 Quat::EulerAngles() const {
  // Rows of the rotation matrix that Euler() builds (Y * X * Z).
  float r02 = 2 * (x * z + w * y), r12 = 2 * (y * z - w * x), r22 = 1 - 2 * (x * x + y * y);
  float r10 = 2 * (x * y + w * z), r11 = 1 - 2 * (x * x + z * z);
  float r00 = 1 - 2 * (y * y + z * z), r20 = 2 * (x * z - w * y);
  // For this order r12 is minus the sine of the pitch. Rounding can push it just past 1, where
  // asin gives NaN, hence the clamp.
  float sx = Clamp(-r12, -1.0f, 1.0f);
  float ex = std::asin(sx), ey, ez;
  if (std::fabs(sx) < 0.99999f) {
    ey = std::atan2(r02, r22);
    ez = std::atan2(r10, r11);
  } else {
    // Pitch is near 90 or -90 degrees, where yaw and roll turn about the same axis and only their
    // combination can be recovered. Roll is set to 0 and yaw takes it all: Euler(90, 30, 10) reads
    // back as about (90, 20, 0).
    ey = std::atan2(-r20, r00);
    ez = 0;
  }
  return {Wrap360(ex * kRad2Deg), Wrap360(ey * kRad2Deg), Wrap360(ez * kRad2Deg)};
}

float Angle(Quat a, Quat b) {
  // q and -q are the same rotation, so the sign of the dot product is dropped; the min keeps
  // rounding from feeding acos a value above 1.
  float d = std::min(std::fabs(Dot(a, b)), 1.0f);
  // Differences below roughly 0.16 degrees count as 0, since acos is mostly rounding noise so
  // close to 1.
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

Quat Slerp(Quat a, Quat b, float t) {
  t = Clamp01(t);
  float d = Dot(a, b);
  // Negating b keeps its rotation but makes the blend take the shorter way round.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // Nearly equal rotations would divide by a sine close to 0, so they are blended linearly and
  // brought back to unit length.
  if (d > 0.9995f) {
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .Normalized();
  }
  float th = std::acos(d), s = std::sin(th);
  // Halfway from 0 to 90 degrees of yaw, th is 45 degrees and both weights are 0.3827 / 0.7071 =
  // 0.541, which gives exactly the 45 degree yaw.
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

Quat FromToRotation(Vec3 from, Vec3 to) {
  Vec3 f = from.Normalized(), t = to.Normalized();
  float d = Dot(f, t);
  if (d > 0.999999f) return Quat::Identity();
  // Opposite directions leave both the cross product and 1 + d near zero, so no axis comes out of
  // them. Any axis perpendicular to f will do for the half turn; Up replaces Right when f itself
  // lies along X.
  if (d < -0.999999f) {
    Vec3 axis = Cross(Vec3::Right(), f);
    if (axis.SqrLength() < 1e-6f) axis = Cross(Vec3::Up(), f);
    return Quat::AngleAxis(180.0f, axis);
  }
  Vec3 c = Cross(f, t);
  // The cross product has length sin(angle) and w is 1 + cos(angle), whose ratio is the tangent of
  // half the angle, as a quaternion needs after normalising. From X to Y this is (0, 0, 1, 1)
  // scaled to unit length: 90 degrees about Z.
  return Quat{c.x, c.y, c.z, 1 + d}.Normalized();
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.Normalized();
  if (f.SqrLength() < 1e-12f) return Quat::Identity();
  Vec3 r = Cross(up, f);
  // `up` is parallel to the view direction, or zero, and gives no sideways axis. Z stands in for
  // it unless f is itself close to Z, in which case X does.
  if (r.SqrLength() < 1e-12f) r = Cross(std::fabs(f.z) < 0.9f ? Vec3::Forward() : Vec3::Right(), f);
  r = r.Normalized();
  // Recomputed from f and r so that the three axes are perpendicular; the order of the cross
  // product keeps them from being mirrored.
  Vec3 u = Cross(f, r);
  // Columns r, u, f form the rotation matrix; convert to a quaternion.
  float m00 = r.x, m01 = u.x, m02 = f.x, m10 = r.y, m11 = u.y, m12 = f.y, m20 = r.z, m21 = u.z, m22 = f.z;
  float tr = m00 + m11 + m22;
  Quat q;
  // Each branch divides by four times a component that is known to be large, which keeps the
  // division accurate. A half turn of yaw has trace -1 and m11 = 1, so it takes the third branch
  // with s = 4 and yields (0, 1, 0, 0).
  if (tr > 0) {
    float s = std::sqrt(tr + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.Normalized();
}

// Scales first, then rotates, then moves: each rotation column is multiplied by its axis's scale,
// and the fourth row stays as the identity left it.
Mat4 Mat4::TRS(Vec3 t, Quat q, Vec3 s) {
  Mat4 r;
  float x = q.x, y = q.y, z = q.z, w = q.w;
  r.m[0][0] = (1 - 2 * (y * y + z * z)) * s.x;
  r.m[0][1] = (2 * (x * y + w * z)) * s.x;
  r.m[0][2] = (2 * (x * z - w * y)) * s.x;
  r.m[1][0] = (2 * (x * y - w * z)) * s.y;
  r.m[1][1] = (1 - 2 * (x * x + z * z)) * s.y;
  r.m[1][2] = (2 * (y * z + w * x)) * s.y;
  r.m[2][0] = (2 * (x * z + w * y)) * s.z;
  r.m[2][1] = (2 * (y * z - w * x)) * s.z;
  r.m[2][2] = (1 - 2 * (x * x + y * y)) * s.z;
  r.m[3][0] = t.x;
  r.m[3][1] = t.y;
  r.m[3][2] = t.z;
  return r;
}

Mat4 Mat4::Perspective(float fov_y_deg, float aspect, float n, float f) {
  // Left-handed view space (+Z forward) into GL clip space.
  Mat4 r;
  float t = 1.0f / std::tan(fov_y_deg * kDeg2Rad * 0.5f);
  r.m[0][0] = t / aspect;
  r.m[1][1] = t;
  r.m[2][2] = (f + n) / (f - n);
  // Copies view depth into w, for the later divide by w; m[3][3] must therefore lose the
  // identity's 1. With n = 1 and f = 3, depth 1 becomes -1 / 1 = -1 and depth 3 becomes 3 / 3 = 1.
  r.m[2][3] = 1;
  r.m[3][2] = -2 * f * n / (f - n);
  r.m[3][3] = 0;
  return r;
}

// Maps the box onto -1..1 on each axis, so opposite sides must differ. With l = 0 and rt = 800, x
// = 800 gives 2 - 1 = 1.
Mat4 Mat4::Orthographic(float l, float rt, float b, float t, float n, float f) {
  Mat4 r;
  r.m[0][0] = 2 / (rt - l);
  r.m[1][1] = 2 / (t - b);
  r.m[2][2] = 2 / (f - n);
  r.m[3][0] = -(rt + l) / (rt - l);
  r.m[3][1] = -(t + b) / (t - b);
  r.m[3][2] = -(f + n) / (f - n);
  return r;
}

Mat4 Mat4::View(Vec3 eye, Quat rot) { return TRS(eye, rot, Vec3::One()).Inverse(); }

// The right-hand matrix acts first, so a child's world matrix is parent * local.
Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += m[k][row] * o.m[c][k];
      r.m[c][row] = s;
    }
  return r;
}

// Takes w as 1 and ignores the fourth row, so it suits poses but not Perspective; that needs the
// Vec4 product and a divide by w.
Vec3 Mat4::MultiplyPoint(Vec3 p) const {
  return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
          m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
          m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
}

// Leaves out the translation, but scale still changes the length.
Vec3 Mat4::MultiplyVector(Vec3 v) const {
  return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
          m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

Vec4 Mat4::operator*(Vec4 v) const {
  return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z + m[3][0] * v.w,
          m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z + m[3][1] * v.w,
          m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z + m[3][2] * v.w,
          m[0][3] * v.x + m[1][3] * v.y + m[2][3] * v.z + m[3][3] * v.w};
}

Mat4 Mat4::Transposed() const {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) r.m[c][row] = m[row][c];
  return r;
}

Mat4 Mat4::Inverse() const {
  // Computes the transposed cofactors over a flat view of the matrix, where a[column * 4 + row] is
  // m[column][row].
  const float* a = Data();
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] -
           a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] +
           a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] -
           a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] +
            a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
            a[8] * a[2] * a[5];
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Mat4 r;
  // A matrix that cannot be inverted yields the identity. For a TRS matrix the determinant is the
  // product of the scales, so one zero scale is enough to end here.
  if (std::fabs(det) < 1e-20f) return r;
  float id = 1.0f / det;
  float* o = &r.m[0][0];
  for (int i = 0; i < 16; ++i) o[i] = inv[i] * id;
  return r;
}

}  // namespace bm
