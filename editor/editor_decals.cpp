// Decals mode: taking a decal by its centre or its turn handle, marking a group, stamping copies
// of the selected decal (and of the marked group, moved rigidly with it), erasing, and the drag.
// A decal owns its name: a copy gets its own, an erased decal frees it. Array order is drawing
// order; the decal grid and the marked list follow every insertion and removal.
#include "editor/editor_state.h"
#include "data/mem.h"
#include "terrain/decal_grid.h"
#include "terrain/field.h"
#include "platform/maths.h"
#include <cmath>
#include <cstring>

// Orientation choices for a stamped copy, in the order of editor_choice(W_ORIENTATION): keep the
// template's angle, a random angle, face along the offset from the template, a chain spaced by
// half steps, or face uphill.
enum { ORIENT_COPY, ORIENT_RANDOM, ORIENT_FLOW, ORIENT_FLOW2, ORIENT_UPHILL };
// Where decal_level_index puts a new copy in the array, which is drawing order: at the end, just
// before the run of matching decals that ends at the template, just after the run that starts
// there, or at index 0.
enum { LEVEL_TOP, LEVEL_UNDER, LEVEL_OVER, LEVEL_BOTTOM };


// The editor's own 15-bit generator for random angles and tile choices: the C library's rand()
// gives 31 bits here, and the race's generator must not be disturbed by editing.
static unsigned random_state = 1;
void editor_random_seed(unsigned seed) { random_state = seed; }
int editor_random15(void)
{
    // Linear congruential step; bits 16 to 30 are kept, so results run 0 to 32767.
    random_state = random_state * 1103515245u + 12345u;
    return (int)((random_state >> 16) & 0x7fff);
}

// The factor maps 0..32767 onto about 0..1, so angles span about -π to π.
static float random_angle(void) { return (float)editor_random15() * 3.051851e-5f * (2 * PI_F) - PI_F; }

static terrain_field *field(void) { return g_editor.terrain; }
static decal *decal_list(void) { return (decal *)field()->decals.items; }
// A field with no decal array yet counts 0, so no caller indexes null items.
static int decal_count(void) { return field()->decals.items ? field()->decals.count : 0; }
static int decal_valid(int i) { return i >= 0 && i < decal_count(); }
static int *marked(void) { return (int *)g_editor.marked_decals.items; }

// The same pointer matches, two nulls included; one null against a name does not.
static int same_name(const char *a, const char *b) { return a == b || (a && b && !std::strcmp(a, b)); }

int decal_match(const decal &a, const decal &b)
{
    return a.pixels == b.pixels && a.color_texture == b.color_texture && same_name(a.name, b.name);
}

// With "Hide different" at "Yes" only decals matching the pattern take part.
static int decal_shown(int i, const decal *pattern)
{
    // With no decal selected, every decal is shown.
    if (editor_choice(W_HIDE_DIFFERENT) != 1 || !pattern) return 1;
    return decal_match(decal_list()[i], *pattern);
}

static const decal *selected_pattern(void)
{
    return decal_valid(g_editor.selected_decal) ? &decal_list()[g_editor.selected_decal] : nullptr;
}

// The handle sits 4 marker scales from the centre, opposite the angle's (sin, cos); angle 0 puts
// it at z - 4 × scale.
static void turn_handle(const decal &d, float *x, float *z)
{
    float h = 4 * editor_marker_scale();
    *x = d.x - h * std::sin(d.angle);
    *z = d.z - h * std::cos(d.angle);
}

static int within(float ax, float az, float bx, float bz, float r)
{
    // Strictly inside: a point exactly r away is missed.
    return (ax - bx) * (ax - bx) + (az - bz) * (az - bz) < r * r;
}

static int marked_find(int index)
{
    for (int k = 0; k < g_editor.marked_decals.count; ++k)
        if (marked()[k] == index) return k;
    return -1;
}

// k must be 0..count-1; the remaining entries keep their order.
static void marked_remove_at(int k)
{
    growable_array &m = g_editor.marked_decals;
    std::memmove(marked() + k, marked() + k + 1, sizeof(int) * (std::size_t)(m.count - 1 - k));
    --m.count;
}

static void select_decal(int i)
{
    // The marked group travels with the selected decal, so picking another decal drops it; picking
    // the same one keeps it.
    if (i != g_editor.selected_decal) g_editor.marked_decals.count = 0;
    g_editor.selected_decal = i;
}

// Centres are tried before turn handles, so a centre wins over a nearby handle, and the lowest
// index wins within each pass. Grip 1 drags, grip 2 turns; a press on nothing stamps a copy at the
// cursor with grip 0, which decal_held then continues.
void decal_press(void)
{
    editor_state &e = g_editor;
    e.grip = 0;
    int n = decal_count();
    if (n == 0) return;
    float x, z, r = editor_pick_radius();
    editor_cursor(&x, &z);
    const decal *pattern = selected_pattern();
    const decal *d = decal_list();
    for (int i = 0; i < n; ++i)
        if (decal_shown(i, pattern) && within(d[i].x, d[i].z, x, z, r)) {
            e.grip = 1;
            select_decal(i);
            return;
        }
    for (int i = 0; i < n; ++i) {
        float hx, hz;
        turn_handle(d[i], &hx, &hz);
        if (decal_shown(i, pattern) && within(hx, hz, x, z, r)) {
            e.grip = 2;
            select_decal(i);
            return;
        }
    }
    decal_stamp(0);
}

// The selected decal is never marked. A hit that is already marked stays marked unless toggle is
// set; least_radius only widens the pick radius.
void decal_mark(int toggle, float least_radius)
{
    editor_state &e = g_editor;
    float x, z, r = editor_pick_radius();
    if (least_radius > r) r = least_radius;
    editor_cursor(&x, &z);
    const decal *pattern = selected_pattern();
    for (int i = 0; i < decal_count(); ++i) {
        if (i == e.selected_decal || !decal_shown(i, pattern)) continue;
        const decal &d = decal_list()[i];
        float hx, hz;
        turn_handle(d, &hx, &hz);
        if (!within(d.x, d.z, x, z, r) && !within(hx, hz, x, z, r)) continue;
        int k = marked_find(i);
        if (k < 0) growable_array_append(&e.marked_decals, &i);
        else if (toggle) marked_remove_at(k);
    }
}

// Takes decal i out of the array, the grid and the marked list; every index above it moves down.
static void decal_remove(int i)
{
    editor_state &e = g_editor;
    terrain_field *t = field();
    // The grid drops i while decal i is still in place; only then does the array close up and the
    // indices above it move down.
    for (int k; (k = marked_find(i)) >= 0;) marked_remove_at(k);
    decal_grid_remove(t, i);
    decal *d = decal_list();
    mem_free(d[i].name);
    std::memmove(d + i, d + i + 1, sizeof(decal) * (std::size_t)(t->decals.count - 1 - i));
    --t->decals.count;
    for (int k = 0; k < e.marked_decals.count; ++k)
        if (marked()[k] > i) --marked()[k];
    decal_grid_renumber(t, i + 1, -1);
    if (e.selected_decal > i) --e.selected_decal;
    else if (e.selected_decal == i) e.selected_decal = -1;
}

static char *copy_name(const char *name)
{
    if (!name) return nullptr;
    std::size_t n = std::strlen(name) + 1;
    char *c = (char *)alloc_or_die(n);
    std::memcpy(c, name, n);
    return c;
}

void decal_erase(float radius)
{
    editor_state &e = g_editor;
    // Flags are set even when nothing is erased.
    field()->change_flags = CHANGE_ALL;
    if (decal_count() == 0) return;
    // A zero, negative or NaN radius falls back to the pick radius.
    if (!(radius > 0)) radius = editor_pick_radius();
    float x, z;
    editor_cursor(&x, &z);
    // The pattern outlives the selected decal, so it holds a name of its own.
    const int have_pattern = decal_valid(e.selected_decal);
    decal pattern = {};
    if (have_pattern) {
        pattern = decal_list()[e.selected_decal];
        pattern.name = copy_name(pattern.name);
    }
    const decal *p = have_pattern ? &pattern : nullptr;
    // The decals before a hit stay as they were, so each search goes on from the last hit.
    for (int from = 0;;) {
        int hit = -1;
        for (int i = from; i < decal_count() && hit < 0; ++i)
            if (decal_shown(i, p) && within(decal_list()[i].x, decal_list()[i].z, x, z, radius)) hit = i;
        if (hit < 0) break;
        decal_remove(hit);
        from = hit;
    }
    // When the selection was erased, the group is dropped and the highest-indexed decal still
    // matching the pattern becomes selected; with none left it stays -1.
    if (e.selected_decal == -1) {
        e.marked_decals.count = 0;
        for (int i = decal_count() - 1; i >= 0 && have_pattern; --i)
            if (decal_match(decal_list()[i], pattern)) {
                e.selected_decal = i;
                break;
            }
    }
    mem_free(pattern.name);
}

// For decals A B B C and n = 2: under walks back to 1 and returns 1; over walks from 3, stops at
// C, returns 3; top returns 4.
int decal_level_index(int n)
{
    int count = decal_count();
    switch (editor_choice(W_LEVEL)) {
    case LEVEL_TOP: return count;
    case LEVEL_BOTTOM: return 0;
    default: break;
    }
    // An invalid n puts the copy at the end for under and over.
    if (!decal_valid(n)) return count;
    const decal *d = decal_list();
    int i = n;
    if (editor_choice(W_LEVEL) == LEVEL_UNDER) {
        while (i > 0 && decal_match(d[i - 1], d[n])) --i;
        return i;
    }
    ++i;
    while (i < count && decal_match(d[i], d[n])) ++i;
    return i;
}

// Puts a copy of *from (with a name of its own) at index at; indices at or above it move up,
// in the grid, the marked list and the selection. -1 when the array could not grow.
static int decal_insert(const decal &from, int at)
{
    editor_state &e = g_editor;
    terrain_field *t = field();
    // from is copied before the append, which may move the array.
    decal copy = from;
    copy.name = copy_name(from.name);
    if (!growable_array_append(&t->decals, &copy)) {
        mem_free(copy.name);
        return -1;
    }
    decal *d = decal_list();
    int last = t->decals.count - 1;
    // After the append the copy sits at last; moving at..last-1 up one frees slot at.
    at = at < 0 ? 0 : at > last ? last : at;
    std::memmove(d + at + 1, d + at, sizeof(decal) * (std::size_t)(last - at));
    d[at] = copy;
    // Grid entries at or above at are renumbered before the new entry at is added, so the two do
    // not collide.
    decal_grid_renumber(t, at, 1);
    decal_grid_insert(t, at);
    for (int k = 0; k < e.marked_decals.count; ++k)
        if (marked()[k] >= at) ++marked()[k];
    if (e.selected_decal >= at) ++e.selected_decal;
    t->change_flags = CHANGE_ALL;
    return at;
}

// The cached sine and cosine are read by decal_held's chain check.
static void set_angle(decal &d, float a)
{
    d.angle = a;
    d.sin_angle = std::sin(a);
    d.cos_angle = std::cos(a);
}

// Facing away along (dx, dz): the angle whose (sin, cos) points back along it.
static float facing_back(float dx, float dz) { return std::atan2(-dx, -dz); }

// Without along the copy goes to the cursor; with along, one step (spacing × size1) from the
// template toward it: template (0,0), step 2, cursor (3,4) gives (1.2,1.6). The marked group is
// then copied and moved rigidly with it.
void decal_stamp(int along)
{
    editor_state &e = g_editor;
    if (!decal_valid(e.selected_decal)) return;
    // Taken by value, since the insertions below may move the array.
    const decal from = decal_list()[e.selected_decal];
    const float step = (float)editor_value(W_DECAL_SPACING) * from.size1;
    float cx, cz;
    editor_cursor(&cx, &cz);
    float px = cx, pz = cz;
    // The direction of travel; with no offset the template's own facing sets it.
    float dx = cx - from.x, dz = cz - from.z, d = std::hypot(dx, dz);
    float ux = -std::sin(from.angle), uz = -std::cos(from.angle);
    // A zero or non-finite offset keeps the template's own facing.
    if (d > 0 && std::isfinite(d)) ux = dx / d, uz = dz / d;
    if (along) {
        px = from.x + ux * step;
        pz = from.z + uz * step;
    }
    float theta = from.angle;
    switch (editor_choice(W_ORIENTATION)) {
    case ORIENT_COPY: break;
    case ORIENT_RANDOM: theta = random_angle(); break;
    case ORIENT_FLOW: {
        float fx = px - from.x, fz = pz - from.z;
        // With the copy on the template, the travel direction sets the facing instead.
        theta = fx == 0 && fz == 0 ? facing_back(ux, uz) : facing_back(fx, fz);
        break;
    }
    case ORIENT_FLOW2: {
        float half = step / 2;
        // q lies half a step behind the template along its facing; the copy goes half a step
        // beyond q along theta, so a chain bends toward the cursor while links stay a step apart.
        float qx = from.x - half * std::sin(from.angle), qz = from.z - half * std::cos(from.angle);
        float fx = px - qx, fz = pz - qz;
        theta = fx == 0 && fz == 0 ? from.angle : facing_back(fx, fz);
        if (along) {
            px = qx - half * std::sin(theta);
            pz = qz - half * std::cos(theta);
        } else {
            px = cx + half * std::sin(theta);
            pz = cz + half * std::cos(theta);
        }
        break;
    }
    case ORIENT_UPHILL: {
        float n[3];
        terrain_normal_at(field(), px, pz, n);
        float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        float nx = len > 0 ? n[0] / len : 0, nz = len > 0 ? n[2] / len : 0;
        // Facing is atan2 of the normal's horizontal part; ground whose horizontal part is shorter
        // than 1/32 counts as flat and gets a random angle.
        theta = nx * nx + nz * nz >= 1.0f / 1024 ? std::atan2(nx, nz) : random_angle();
        break;
    }
    default: break;
    }
    decal made = from;
    made.x = px;
    made.z = pz;
    set_angle(made, theta);
    // decal_insert may shift the old selection; it is replaced by the copy's index anyway.
    int at = decal_insert(made, decal_level_index(e.selected_decal));
    if (at < 0) return;
    e.selected_decal = at;
    // Each marked decal is copied at its own level and the marked list then names the copies, so
    // the originals stay put and the copies move below. Each insertion bumps stored indices at or
    // above it, keeping the later entries on their decals.
    for (int k = 0; k < e.marked_decals.count; ++k) {
        int m = marked()[k];
        if (!decal_valid(m)) continue;
        const decal copy = decal_list()[m];
        int c = decal_insert(copy, decal_level_index(m));
        if (c >= 0) marked()[k] = c;
    }
    const decal &now = decal_list()[e.selected_decal];
    decal_pose old_pose = {from.x, from.z, from.angle}, new_pose = {now.x, now.z, now.angle};
    decal_group_transform(old_pose, new_pose, 1);
}

// Offsets from the old pose are turned by the angle change and scaled: a turn of π/2 takes offset
// (1,0) to (0,-1), keeping each decal's place relative to the selected decal's facing.
void decal_group_transform(decal_pose old_pose, decal_pose new_pose, float scale)
{
    editor_state &e = g_editor;
    terrain_field *t = field();
    t->change_flags = CHANGE_ALL;
    const float turn = new_pose.angle - old_pose.angle, c = std::cos(turn), s = std::sin(turn);
    for (int k = 0; k < e.marked_decals.count; ++k) {
        int i = marked()[k];
        if (!decal_valid(i)) continue;
        // Out of the grid before it moves, back in after, so its grid cells follow.
        decal_grid_remove(t, i);
        decal &d = decal_list()[i];
        float ox = d.x - old_pose.x, oz = d.z - old_pose.z;
        d.x = new_pose.x + (ox * c + oz * s) * scale;
        d.z = new_pose.z + (oz * c - ox * s) * scale;
        float a = d.angle + turn;
        // Wraps into -π..π: 3.5 gives f ≈ 1.057, so about -2.783, which is 3.5 - 2π.
        if (a < -PI_F || a > PI_F) {
            float f = (a + PI_F) / (2 * PI_F);
            a = (f - std::floor(f)) * 2 * PI_F - PI_F;
        }
        set_angle(d, a);
        decal_grid_insert(t, i);
    }
}

// Grip 1 drags the centre to the cursor, grip 2 turns the decal so its handle points at the
// cursor, and grip 0 stamps a new copy along whenever the cursor gets more than a step away.
void decal_held(void)
{
    editor_state &e = g_editor;
    terrain_field *t = field();
    int i = e.selected_decal;
    if (!decal_valid(i)) return;
    float x, z;
    editor_cursor(&x, &z);
    decal &d = decal_list()[i];
    if (e.grip == 1) {
        // Moves under 0.001 ft change nothing and leave the change flags alone; the negated test
        // also skips NaN.
        if (!(std::fabs(x - d.x) >= 0.001f || std::fabs(z - d.z) >= 0.001f)) return;
        decal_grid_remove(t, i);
        d.x = x;
        d.z = z;
        decal_grid_insert(t, i);
        t->change_flags = CHANGE_ALL;
        return;
    }
    if (e.grip == 2) {
        // This angle places the turn handle on the side of the cursor.
        float a = std::atan2(d.x - x, d.z - z);
        if (!(std::fabs(a - d.angle) >= 0.001f)) return;
        decal_grid_remove(t, i);
        set_angle(d, a);
        decal_grid_insert(t, i);
        t->change_flags = CHANGE_ALL;
        return;
    }
    const float step = (float)editor_value(W_DECAL_SPACING) * d.size1;
    float far = std::hypot(x - d.x, z - d.z);
    // In the chained mode the distance is also taken from half a step behind, and the nearer of
    // the two counts.
    if (editor_choice(W_ORIENTATION) == ORIENT_FLOW2) {
        float bx = d.x - step / 2 * d.sin_angle, bz = d.z - step / 2 * d.cos_angle;
        float back = std::hypot(x - bx, z - bz);
        if (back < far) far = back;
    }
    // The stamp selects the new copy, so the next check measures from it and a held drag lays a
    // chain.
    if (far > step) decal_stamp(1);
}
