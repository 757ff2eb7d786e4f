// Small vector and colour types shared by the platform and the game (no library types).
#pragma once

#include <cmath>
#include <cstdint>

namespace zirh {

// Does the vector, angle and colour arithmetic on small value types whose operators return new
// values, apart from Vec3's +=, which changes its left side. Distance and Normalized build on
// Length. Angle returns degrees and Rotate takes them; radians appear just around the
// trigonometric calls.
inline constexpr float kRad2Deg = 57.29578f;
inline constexpr float kDeg2Rad = 1.0f / 57.29578f;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr bool operator==(const Vec2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
  Vec2 Normalized() const {
    float l = Length();
    // A vector no longer than 1e-6 gives the zero vector, which avoids dividing by zero. {3, 4}
    // has length 5 and gives {0.6, 0.8}.
    return l > 1e-6f ? Vec2{x / l, y / l} : Vec2{};
  }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr explicit Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr bool operator==(const Vec3&) const = default;
  constexpr Vec2 xy() const { return {x, y}; }
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  Vec3 Normalized() const {
    float l = Length();
    return l > 1e-6f ? Vec3{x / l, y / l, z / l} : Vec3{};
  }
};

inline float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
inline float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
inline float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

// Unsigned angle between two vectors in degrees, 0 to 180.
inline float Angle(Vec2 a, Vec2 b) {
  // One square root of both squared lengths multiplied equals the product of the lengths: for {3,
  // 4} and {0, 2} it is sqrt(25 * 4) = 10.
  float d = std::sqrt((a.x * a.x + a.y * a.y) * (b.x * b.x + b.y * b.y));
  if (d < 1e-12f) return 0;
  float c = Dot(a, b) / d;
  // Rounding can push the cosine of parallel vectors slightly past 1 or -1, where acos returns
  // NaN.
  c = c < -1 ? -1 : (c > 1 ? 1 : c);
  return std::acos(c) * kRad2Deg;
}

// Rotates v counter-clockwise by degrees about the view axis.
inline Vec2 Rotate(Vec2 v, float degrees) {
  float r = degrees * kDeg2Rad, c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// An RGBA colour with components from 0 to 1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  static Color FromHex(uint32_t rgb, float alpha = 1) {
    // 0xFF8000 splits into 255, 128 and 0, giving r = 1, g about 0.502 and b = 0; bits above the
    // low 24 are ignored.
    return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, alpha};
  }
};

}  // namespace zirh
