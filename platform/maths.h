// platform/maths.h — the small maths every layer shares: clamping and pi. One copy each, so a clamp means the same thing in the bike, the terrain and the menus.
#pragma once
#include <cmath>

// lo..hi. A NaN lands on lo: a value that fails every comparison must not slip through a
// clamp into a body's state, an index or a byte. Below lo wins over above hi, so crossed
// bounds (lo > hi) give lo or hi, never v.
inline float clampf(float v, float lo, float hi) { return !(v >= lo) ? lo : v > hi ? hi : v; }
inline int   clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
// 0..1; NaN and -0 give +0 (the contact geometry's edge parameters rely on a true zero).
inline float clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }

constexpr double PI = 3.14159265358979323846;
constexpr float  PI_F = (float)PI;   // single-precision code: a double would widen its sums
