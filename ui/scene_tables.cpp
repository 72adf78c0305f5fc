// The scene's arithmetic without OpenGL: flagger choices, ghost fading,
// billboard ordering, camera matrices and keyframes, and the limb solver.
#include "ui/scene.h"
#include "terrain/statues.h"
#include "platform/maths.h"
#include <cmath>
#include <cstring>

// Maps a perspective depth-buffer value d in [0,1] back to a 0..1 fraction of the way from near n
// to far f. Worked in double because z changes steeply as d nears 1. With n=1, f=100 and d=0.5, z
// = 100/50.5 ≈ 1.98, which gives about 0.0099. d=0 gives 0 and d=1 gives 1.
float depth_to_linear(float d, float n, float f)
{
    const double z = (double)n * f / (f - (double)(f - n) * d);
    return (float)((z - n) / (f - n));
}

// Picks the start flagger's frame from time t and start s, and writes in *k how far t has run
// through the duration that begins at s+1, clamped to 0..1. With s=0 and duration 2, t=0.2 gives 1
// and t=1.5 gives 3 with k=0.25. From t=3 on it gives 4. A duration of 0 or less makes k a step at
// s+1, and from s+1 on the frame is 4.
int start_flagger_texture(float t, float s, float duration, float *k)
{
    float v = duration > 0 ? (t - (s + 1)) / duration : (t >= s + 1 ? 1.0f : 0.0f);
    *k = v < 0 ? 0 : v > 1 ? 1 : v;
    if (t < s + 0.1f) return 0;
    if (t < s + 0.4f) return 1;
    if (t < s + 1) return 2;
    if (t >= s + 1 + duration) return 4;
    return 3;
}

int completed_laps(int gates_passed, int first_lap_gates, int gates_per_lap)
{
    // The first lap counts as done once gates_passed reaches first_lap_gates-1. With first 3 and
    // per lap 4, 2 gates gives 1 lap and 6 gives (4)/4+1 = 2.
    if (gates_per_lap <= 0 || gates_passed + 1 < first_lap_gates) return 0;
    return (gates_passed - first_lap_gates + 1) / gates_per_lap + 1;
}

int finish_flagger_texture(int p, int f, int l, int laps, int halfway_lap, int time_out)
{
    const int c = completed_laps(p, f, l);
    if (time_out) {
        // The gate whose passing completed lap c, which is f-1 for the first lap and then l more
        // for each lap after it.
        const int last_gate = c > 0 ? l * (c - 1) + f - 1 : 0;
        // When time runs out just as a lap closes, the next lap becomes the last one. With f=3,
        // l=4, laps=5 and p=2, c is 1, laps becomes 2, and the result is 2.
        if (p == last_gate && c + 1 < laps) laps = c + 1;
    }
    // 3 means finished, 2 means the last lap, 1 means the halfway lap and 0 means anything else.
    if (c >= laps) return 3;
    if (c + 1 == laps) return 2;
    if (c == halfway_lap) return 1;
    return 0;
}

int gate_mark_index(int g, int f, int l)
{
    if (l <= 0) return 0;
    // Gates past the first lap wrap into the l lap gates that start at f. With f=3 and l=4, g=9
    // gives 3+6%4 = 5.
    if (g >= f) return f + (g - f) % l;
    return g < 0 ? 0 : g;
}

float ghost_fade(float d, float g)
{
    if (!(g > 0)) return 1;
    // Zero up to half the range g, then rising linearly to 1 at g. With g=10, d=7.5 gives 2.5/5 =
    // 0.5.
    float v = (d - g / 2) / (g - g / 2);
    if (!(v > 0)) return 0;   // NaN too: riders that coincide
    return v > 1 ? 1 : v;
}

int billboard_key(float value)
{
    if (!std::isfinite(value)) return -1;
    // Fixed point at 1/1024 with an offset of 2^24, so values down to -16384 stay non-negative and
    // sort as unsigned. For example, 1.5 becomes 1536+16777216.
    double k = std::floor((double)value * 1024 + 16777216);
    if (k < 0) return 0;
    if (k > 2147483647.0) return 2147483647;
    return (int)k;
}

int billboard_list_build(billboard *b, int count, int particles, const float d[3], const float eye[3],
                         int *list)
{
    // Only billboards whose projection on d is below the eye's own projection are listed. A
    // non-finite key (-1) is never listed. list needs room for count entries.
    const int eye_key = billboard_key(d[0] * eye[0] + d[1] * eye[1] + d[2] * eye[2]);
    int n = 0;
    for (int i = 0; i < count; ++i) {
        billboard &v = b[i];
        if (!v.texture || !v.color[3]) continue;
        float value = d[0] * v.x + d[1] * v.y + d[2] * v.z;
        // The first `particles` entries are judged by a point shifted along d by their width.
        if (i < particles) value += v.width_fraction * v.height;
        v.sort_key = billboard_key(value);
        if (v.sort_key >= 0 && v.sort_key < eye_key) list[n++] = i;
    }
    return n;
}

// Least-significant-byte radix sort into ascending sort_key, 8 bits per pass. Every pass is
// stable, so equal keys keep their listed order. scratch must hold n ints.
void billboard_radix_sort(int *list, int n, const billboard *b, int *scratch)
{
    int *from = list, *to = scratch;
    for (int shift = 0; shift < 32; shift += 8) {
        int counts[257] = {0};
        // Counts are stored one slot up, so after the prefix sum counts[k] is where bucket k
        // starts.
        for (int i = 0; i < n; ++i) ++counts[(((unsigned)b[from[i]].sort_key >> shift) & 255) + 1];
        for (int i = 1; i < 257; ++i) counts[i] += counts[i - 1];
        for (int i = 0; i < n; ++i) to[counts[((unsigned)b[from[i]].sort_key >> shift) & 255]++] = from[i];
        int *t = from;
        from = to;
        to = t;
    }
    // Four passes end where they began, in list.
}

namespace {

// The footprint's ends relative to the eye, in the x-z plane.
void footprint(const billboard &v, const float eye[3], const float r[2], float out[4])
{
    const float w = v.width_fraction * v.height * 0.5f;
    const float cx = v.x - eye[0], cz = v.z - eye[2];
    out[0] = cx - r[0] * w;
    out[1] = cz - r[1] * w;
    out[2] = cx + r[0] * w;
    out[3] = cz + r[1] * w;
}

float cross2(const float *a, const float *b)
{
    return a[0] * b[1] - a[1] * b[0];
}

// Apart as seen from the eye: every end of one lies on the same side of both ends of the other.
bool apart(const float a[4], const float b[4])
{
    const float c[4] = {cross2(a, b), cross2(a, b + 2), cross2(a + 2, b), cross2(a + 2, b + 2)};
    return (c[0] > 0 && c[1] > 0 && c[2] > 0 && c[3] > 0) || (c[0] < 0 && c[1] < 0 && c[2] < 0 && c[3] < 0);
}

} // namespace

// Reorders the sorted list so that billboards sharing a texture sit next to each other. The next
// entry with the same texture, if it is found within lookahead, is pulled up to v+1, but only when
// its footprint is apart from every entry it jumps over. For example, textures A B A become A A B
// when the second A and B do not overlap as seen from the eye.
void billboard_group(int *list, int n, const billboard *b, const float eye[3], const float d[3], int lookahead)
{
    if (lookahead <= 1) return;
    if (lookahead > 64) lookahead = 64;
    const float rl = std::sqrt(d[2] * d[2] + d[0] * d[0]);
    if (!(rl > 0)) return;   // looking straight down: no ground-plane direction
    // The horizontal direction across the view, perpendicular to d in the x-z plane, along which
    // footprints are laid.
    const float r[2] = {d[2] / rl, -d[0] / rl};
    for (int v = 0; v + 1 < n; ++v) {
        const unsigned texture = b[list[v]].texture;
        int w = 1;
        while (w < lookahead && v + w < n && b[list[v + w]].texture != texture) ++w;
        // No match, or a match already next in line: nothing to move.
        if (w >= lookahead || v + w >= n || w == 1) continue;
        float moving[4];
        footprint(b[list[v + w]], eye, r, moving);
        bool clear = true;
        for (int j = v + 1; j < v + w && clear; ++j) {
            float other[4];
            footprint(b[list[j]], eye, r, other);
            clear = apart(moving, other);
        }
        if (!clear) continue;
        const int found = list[v + w];
        // Shifts the skipped entries down one place, keeping their order, and puts the match right
        // after v.
        std::memmove(list + v + 2, list + v + 1, sizeof(int) * (w - 1));
        list[v + 1] = found;
    }
}

void matrix_from_yaw_pitch(float pitch, float yaw, float out[9])
{
    const float sp = std::sin(pitch), cp = std::cos(pitch), sy = std::sin(yaw), cy = std::cos(yaw);
    // Row-major. With yaw and pitch both zero this is diag(-1, 1, -1), a half turn about y.
    const float m[9] = {-cy, -sp * sy, -sy * cp, 0, cp, -sp, sy, -sp * cy, -cp * cy};
    for (int i = 0; i < 9; ++i) out[i] = m[i];
}

void matrix_from_quat(float w, float x, float y, float z, float out[9])
{
    // The rotation matrix of a unit quaternion, row-major. Callers here normalize it first.
    const float m[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y),
                        2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
                        2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)};
    for (int i = 0; i < 9; ++i) out[i] = m[i];
}

namespace {

float clamp_fov(float fov)
{
    if (!(fov >= 1)) return 1;   // NaN too
    return fov > 179 ? 179 : fov;
}

float hermite(float w, float p, float s, float n, float l, float k, float t)
{
    const float d = s - p;
    // Tangents average this span's difference with the neighbouring span's difference, scaled by
    // the tick ratios l and k. A ratio of 0 gives a flat tangent. The curve gives p at t=0 and s
    // at t=1.
    const float v = l > 0 ? (d + (p - w) / l) / 2 : 0;
    const float u = k > 0 ? (d + (n - s) / k) / 2 : 0;
    return p + v * t + (3 * d - 2 * v - u) * t * t + (u + v - 2 * d) * t * t * t;
}

// Quaternion x, y, z, w of a key as a matrix; a zero one (from a keyframe file) is the identity.
void key_rotation(const float q[4], float out[9])
{
    const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (!(len > 1e-6f)) {
        matrix_from_quat(1, 0, 0, 0, out);
        return;
    }
    matrix_from_quat(q[3] / len, q[0] / len, q[1] / len, q[2] / len, out);
}

} // namespace

int keyframe_camera(const camera_keyframe *keys, int count, int at_tick, float eye[3], float rotation[9], float *fov)
{
    if (count <= 0) return 0;
    int si = 0;
    while (si < count && keys[si].tick <= at_tick) ++si;
    if (si == 0 || si == count) {
        // Before the first key or after the last one, that key is held unchanged.
        const camera_keyframe &k = keys[si == 0 ? 0 : count - 1];
        for (int i = 0; i < 3; ++i) eye[i] = k.position[i];
        key_rotation(k.quat, rotation);
        *fov = clamp_fov(k.fov);
    } else {
        // The neighbours w and n are clamped to the ends. With ticks 0, 100, 200 and at_tick 150,
        // the span is 100, t=0.5, l=1, and k=0 because n is s itself.
        const int pi = si - 1, wi = pi > 0 ? pi - 1 : 0, ni = si + 1 < count ? si + 1 : count - 1;
        const camera_keyframe &w = keys[wi], &p = keys[pi], &s = keys[si], &n = keys[ni];
        // Tick gaps in double: a key file may hold ticks at both ends of the int.
        auto gap = [](int a, int b) { return (float)((double)a - b); };
        const float span = gap(s.tick, p.tick);
        float t = span > 0 ? gap(at_tick, p.tick) / span : 0;
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        const float l = span > 0 ? gap(p.tick, w.tick) / span : 0, k = span > 0 ? gap(n.tick, s.tick) / span : 0;
        for (int i = 0; i < 3; ++i)
            eye[i] = span > 0 ? hermite(w.position[i], p.position[i], s.position[i], n.position[i], l, k, t)
                              : p.position[i];
        float qw[4], qp[4], qn[4];
        const float *qs = s.quat;
        const float *src[3] = {w.quat, p.quat, n.quat};
        float *dst[3] = {qw, qp, qn};
        for (int j = 0; j < 3; ++j) {
            const float dot = src[j][0] * qs[0] + src[j][1] * qs[1] + src[j][2] * qs[2] + src[j][3] * qs[3];
            // Flips each quaternion into the same hemisphere as s, so the blend takes the shorter
            // way round and does not pass near zero.
            for (int i = 0; i < 4; ++i) dst[j][i] = dot < 0 ? -src[j][i] : src[j][i];
        }
        float q[4];
        for (int i = 0; i < 4; ++i) q[i] = span > 0 ? hermite(qw[i], qp[i], qs[i], qn[i], l, k, t) : qp[i];
        key_rotation(q, rotation);
        *fov = clamp_fov(p.fov + (s.fov - p.fov) * t);
    }
    // A half turn about the vertical: the keys look the other way from the scene's cameras.
    for (int c = 0; c < 3; ++c) {
        // Negates rows 0 and 2, that is, multiplies on the left by diag(-1,1,-1).
        rotation[c] = -rotation[c];
        rotation[6 + c] = -rotation[6 + c];
    }
    return 1;
}

void onboard_eye_local(float k, float out[3])
{
    static const float low[3] = {0, 0.5f, -0.4f}, high[3] = {0, 1.0583830f, -1.1933695f};
    // Blends linearly between two local eye offsets: k=0 gives the low one and k=1 the high one.
    for (int i = 0; i < 3; ++i) out[i] = low[i] + k * (high[i] - low[i]);
}

// Places the middle joint of a two-bone chain with bone lengths a (root side) and b, bent toward
// the pole. The reach d is clamped and the joint lies x along the root-to-target line and h off
// it. With a=b=1 and the target 1.2 away, x = (1+1.44-1)/2.4 = 0.6 and h = 0.8.
void two_bone_ik(const float root[3], const float target[3], float a, float b, const float pole[3],
                 const float fallback_dir[3], const float fallback_pole[3], float out[3])
{
    float n[3] = {target[0] - root[0], target[1] - root[1], target[2] - root[2]};
    float d = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (d > 1e-6f && std::isfinite(d)) {
        for (float &c : n) c /= d;
    } else {
        for (int i = 0; i < 3; ++i) n[i] = fallback_dir[i];
        // A target on the root or a non-finite one uses fallback_dir, and d is then raised to the
        // lower clamp.
        d = 0;
    }
    // Never fully straight, and never so near that the far bone cannot fold back to the target.
    const float lo = std::fabs(a - b) + 1e-4f, hi = 0.95f * (a + b);
    if (d > hi) d = hi;
    if (d < lo) d = lo < hi ? lo : hi;
    const float x = d > 0 ? (a * a + d * d - b * b) / (2 * d) : 0;
    float u[3] = {pole[0] - root[0], pole[1] - root[1], pole[2] - root[2]};
    const float along = u[0] * n[0] + u[1] * n[1] + u[2] * n[2];
    // Keeps only the part of the pole that is perpendicular to the chain, which is the bend
    // direction.
    for (int i = 0; i < 3; ++i) u[i] -= along * n[i];
    float ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (!(ul > 1e-6f)) {
        const float fa = fallback_pole[0] * n[0] + fallback_pole[1] * n[1] + fallback_pole[2] * n[2];
        for (int i = 0; i < 3; ++i) u[i] = fallback_pole[i] - fa * n[i];
        ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        if (!(ul > 1e-6f)) {
            // The fallback lies along the chain too: any perpendicular will do.
            const float t[3] = {n[1], -n[0], 0}, t2[3] = {0, n[2], -n[1]};
            // Both candidates are perpendicular to n. The first shrinks when n is nearly along z,
            // so the second is taken then.
            const float *pick = std::fabs(n[2]) > 0.7f ? t2 : t;
            for (int i = 0; i < 3; ++i) u[i] = pick[i];
            ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        }
    }
    for (float &c : u) c /= ul;
    const float h = std::sqrt(std::fmax(0.0f, a * a - x * x));
    for (int i = 0; i < 3; ++i) out[i] = root[i] + n[i] * x + u[i] * h;
}
