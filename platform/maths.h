// platform/maths.h — the small maths every layer shares: clamping, pi and three-vectors. One
// copy each, so a clamp means the same thing in the bike, the terrain and the menus.
#pragma once
#include <cmath>

// lo..hi. A NaN lands on lo: a value that fails every comparison must not slip through a
// clamp into a body's state, an index or a byte. Below lo wins over above hi, so crossed
// bounds (lo > hi) give lo or hi, never v.
inline float  clampf(float v, float lo, float hi) { return !(v >= lo) ? lo : v > hi ? hi : v; }
inline double clampd(double v, double lo, double hi) { return !(v >= lo) ? lo : v > hi ? hi : v; }
inline int    clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
// 0..1; NaN and -0 give +0, as the contact geometry's edge parameters always had it.
inline float  clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }

constexpr double PI = 3.14159265358979323846;
constexpr float  PI_F = (float)PI;   // single-precision code: a double would widen its sums

// Engine and wheel speeds are kept in rad/s; people, files and packets count rpm.
constexpr double RPM_PER_RAD_S = 30 / PI;
constexpr double RAD_S_PER_RPM = PI / 30;
constexpr float  RPM_PER_RAD_S_F = (float)RPM_PER_RAD_S;

inline float  dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline float  length3(const float v[3]) { return std::sqrt(dot3(v, v)); }
inline double length3(const double v[3]) { return std::sqrt(dot3(v, v)); }

// out = a x b; out may be a or b.
template <class T> inline void cross3(const T a[3], const T b[3], T out[3])
{
    const T x = a[1] * b[2] - a[2] * b[1];
    const T y = a[2] * b[0] - a[0] * b[2];
    const T z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// Scales v to length 1 when it is longer than shortest; otherwise leaves it and returns false.
inline bool normalise3(float v[3], float shortest = 0)
{
    const float l = length3(v);
    if (!(l > shortest)) return false;
    for (int i = 0; i < 3; ++i) v[i] /= l;
    return true;
}
