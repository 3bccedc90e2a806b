/*
 * Provides the small value types for 2D layout: vectors, colours, rectangles and affine
 * transforms, with linear interpolation between them. Transforms are combined by multiplication
 * and applied to points, and Inverse leads back from the outer space to the inner one. Everything
 * works on plain copies without shared state.
 */
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace lx {

// Canvas coordinates are y-up with the origin at the bottom-left of a rect, and rotations are
// counter-clockwise degrees, so layout numbers read the same as the game's design documents.
struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 Scale(Vec2 o) const { return {x * o.x, y * o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    // Compares components exactly, with no tolerance for rounding.
    constexpr bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr bool operator==(const Vec3&) const = default;
    constexpr Vec2 XY() const { return {x, y}; }
};

// Linear colour components 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    // Multiplies per component, so White() leaves a colour unchanged and alpha is scaled along
    // with the rest.
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    // "#rgb", "#rrggbb" or "#rrggbbaa"; returns false (and leaves out untouched) on bad text.
    static bool Parse(const std::string& text, Color& out);
    std::string ToHex() const;  // "#rrggbbaa"
    // Clamping comes first because converting an out-of-range float to uint8_t is undefined.
    // Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    uint8_t R8() const { return uint8_t(std::clamp(r, 0.f, 1.f) * 255.f + 0.5f); }
    uint8_t G8() const { return uint8_t(std::clamp(g, 0.f, 1.f) * 255.f + 0.5f); }
    uint8_t B8() const { return uint8_t(std::clamp(b, 0.f, 1.f) * 255.f + 0.5f); }
    uint8_t A8() const { return uint8_t(std::clamp(a, 0.f, 1.f) * 255.f + 0.5f); }
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // x,y = bottom-left corner
    // All four edges count as inside, so two touching rects both contain a point on their common
    // edge.
    constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    constexpr Vec2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
};

// 2D affine transform: [a c tx; b d ty].
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static Affine Translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Affine Scale(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    static Affine RotateDeg(float deg) {
        float r = deg * 3.14159265358979f / 180.f, cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }
    // The right-hand transform acts first: (A * B).Apply(p) equals A.Apply(B.Apply(p)).
    // Translate({10, 0}) * Scale({2, 2}) takes (3, 0) to (16, 0).
    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine Inverse() const {
        float det = a * d - b * c;
        // A transform that flattens the plane, such as one with a zero scale, has no inverse. The
        // all-zero result sends every point to (0, 0) and avoids dividing by zero.
        if (std::fabs(det) < 1e-12f) return {0, 0, 0, 0, 0, 0};
        float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        // The translation is undone through the inverted linear part. For a scale of 2 and tx of
        // 10, ia is 0.5 and the new tx is -5, so 16 goes back to 3.
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    // Reads the direction of the transformed x axis, so a mirrored x scale shows up as a half
    // turn.
    float RotationDeg() const { return std::atan2(b, a) * 180.f / 3.14159265358979f; }
    // These are the lengths of the transformed axes and so never negative; Scale({-1, 1}) yields
    // (1, 1).
    Vec2 ScaleFactors() const { return {std::sqrt(a * a + b * b), std::sqrt(c * c + d * d)}; }
};

// t is not clamped, so values outside 0..1 extrapolate beyond a or b.
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vec2 Lerp(Vec2 a, Vec2 b, float t) { return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t)}; }
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) { return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)}; }
inline Color Lerp(Color a, Color b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

}  // namespace lx
