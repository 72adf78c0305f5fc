// The decal grid: 8 x 8 cells over the terrain, each an ascending list of the decals whose
// bounding box touches it. Every change to a decal also asks the composer to redraw the ground
// under it.
#include "terrain/decal_grid.h"
#include "terrain/field.h"
#include "terrain/lod.h"
#include "data/mem.h"
#include "platform/maths.h"
#include <cmath>
#include <cstring>

// decals.items holds decal records, and indices into it are what the grid lists store.
static const decal *decal_at(const terrain_field *t, int i) { return (const decal *)t->decals.items + i; }

// Half extents of a decal's axis-aligned bounding box.
static void decal_extents(const decal *d, float *ex, float *ez)
{
    // size1 is one side and size2 scales it for the other. The box of the rotated rectangle adds
    // the projections of both half sides. At angle 0, ex is half2 and ez is half1.
    float half1 = d->size1 * 0.5f, half2 = d->size2 * d->size1 * 0.5f;
    *ex = std::fabs(d->sin_angle * half1) + std::fabs(d->cos_angle * half2);
    *ez = std::fabs(d->cos_angle * half1) + std::fabs(d->sin_angle * half2);
}

static int grid_cell(const terrain_field *t, float v)
{
    // Eight cells span world_size on each axis. Example: world_size = 1024 and v = 300 give 2.34,
    // so cell 2. Values beyond either end fall into the end cells.
    float f = v / t->world_size * 8.0f;
    if (!(f >= 0.0f)) return 0;   // NaN and negatives
    if (f >= 8.0f) return 7;
    return clampi((int)std::floor(f), 0, 7);
}

// A world coordinate in whole cells, truncated, held inside the int range.
static int cells_trunc(const terrain_field *t, float v)
{
    return (int)terrain_safe_cells(v, 1.0f / t->cell_size);
}

void decal_request_redraw(terrain_field *t, int index)
{
    if (!t->decals.items || index < 0 || index >= t->decals.count) return;
    const decal *d = decal_at(t, index);
    float ex, ez;
    decal_extents(d, &ex, &ez);
    // The redraw covers the bounding box in whole cells, so a rotated decal also redraws the empty
    // corners of its box.
    const int x0 = cells_trunc(t, d->x - ex), x1 = cells_trunc(t, d->x + ex);
    const int z0 = cells_trunc(t, d->z - ez), z1 = cells_trunc(t, d->z + ez);
    terrain_request_compose(t, x0, z0, x1, z1);
}

struct decal_cell_span { int cx0, cx1, cz0, cz1; };

// Cell ranges are held to 0..7, so decals partly or wholly outside the world are listed in the
// border cells.
static decal_cell_span decal_cells(const terrain_field *t, int index)
{
    const decal *d = decal_at(t, index);
    float ex, ez;
    decal_extents(d, &ex, &ez);
    return {grid_cell(t, d->x - ex), grid_cell(t, d->x + ex), grid_cell(t, d->z - ez), grid_cell(t, d->z + ez)};
}

// Makes room for one more entry; 0 when the list cannot grow.
static int reserve_one(growable_array *a)
{
    if (a->count < a->capacity) return 1;
    // When the list is full, a placeholder entry is appended to grow the storage and then dropped
    // from the count, leaving room for exactly one entry.
    if (!growable_array_append(a, nullptr)) return 0;
    a->count--;
    return 1;
}

void decal_grid_insert(terrain_field *t, int index)
{
    if (!t->decals.items || index < 0 || index >= t->decals.count) return;
    // The decal must already be at index in decals, since its current position and size decide
    // both the redraw and the cells.
    decal_request_redraw(t, index);
    decal_cell_span r = decal_cells(t, index);
    for (int cz = r.cz0; cz <= r.cz1; ++cz)
        for (int cx = r.cx0; cx <= r.cx1; ++cx) {
            growable_array *a = &t->decal_grid[cz * 8 + cx];
            if (!reserve_one(a)) continue;
            int *list = (int *)a->items, at = 0;
            while (at < a->count && list[at] <= index) ++at;
            memmove(list + at + 1, list + at, sizeof(int) * (std::size_t)(a->count - at));
            list[at] = index;
            a->count++;
        }
}

void decal_grid_remove(terrain_field *t, int index)
{
    if (!t->decals.items || index < 0 || index >= t->decals.count) return;
    // Cells are recomputed from the decal as it is now. The decal must therefore still have the
    // position, size and angle it was inserted with, or entries in other cells stay behind.
    decal_request_redraw(t, index);
    decal_cell_span r = decal_cells(t, index);
    for (int cz = r.cz0; cz <= r.cz1; ++cz)
        for (int cx = r.cx0; cx <= r.cx1; ++cx) {
            growable_array *a = &t->decal_grid[cz * 8 + cx];
            int *list = (int *)a->items;
            for (int i = 0; i < a->count; ++i)
                if (list[i] == index) {
                    memmove(list + i, list + i + 1, sizeof(int) * (std::size_t)(a->count - i - 1));
                    a->count--;
                    break;
                }
        }
}

// For use after decals move within the array: every index at or above first is shifted by offset
// in every cell.
void decal_grid_renumber(terrain_field *t, int first, int offset)
{
    for (growable_array &a : t->decal_grid) {
        int *list = (int *)a.items;
        for (int i = 0; i < a.count; ++i)
            if (list[i] >= first) list[i] += offset;
    }
}

// Ascending merge of two lists into out, each index once; an entry out cannot hold is dropped.
static void merge_into(growable_array *out, const growable_array *a, const growable_array *b)
{
    out->count = 0;
    const int *pa = (const int *)a->items, *pb = (const int *)b->items;
    int i = 0, j = 0;
    while (i < a->count || j < b->count) {
        int v;
        // The smaller head is taken. Equal heads are written once and both lists advance, so a
        // decal listed in several cells appears once in the result.
        if (j >= b->count || (i < a->count && pa[i] < pb[j])) v = pa[i++];
        else if (i >= a->count || pb[j] < pa[i]) v = pb[j++];
        else { v = pa[i++]; j++; }
        if (!reserve_one(out)) continue;
        ((int *)out->items)[out->count++] = v;
    }
}

const int *decal_grid_query(terrain_field *t, float x0, float z0, float x1, float z1, int *count)
{
    *count = 0;
    if (!t->decals.items) return nullptr;
    const int cx0 = grid_cell(t, x0), cx1 = grid_cell(t, x1), cz0 = grid_cell(t, z0), cz1 = grid_cell(t, z1);
    // For a single cell, the grid's own list is returned. It stays valid only until the grid next
    // changes.
    if (cx0 == cx1 && cz0 == cz1) {
        const growable_array *a = &t->decal_grid[cz0 * 8 + cx0];
        *count = a->count;
        return (const int *)a->items;
    }
    // The two work arrays alternate: each cell is merged with the result so far into the other
    // array. The returned list stays valid until the next multi-cell query.
    growable_array *from = &t->decal_work[0], *to = &t->decal_work[1];
    from->count = to->count = 0;
    for (int cz = cz0; cz <= cz1; ++cz)
        for (int cx = cx0; cx <= cx1; ++cx) {
            merge_into(to, from, &t->decal_grid[cz * 8 + cx]);
            growable_array *swap = from;
            from = to;
            to = swap;
        }
    *count = from->count;
    return (const int *)from->items;
}

char *name_replace_suffix(const char *name, const char *ending, const char *replacement)
{
    // Returns nullptr when name does not end with ending. Otherwise it returns a new allocation
    // the caller owns. Example: "rock.tga", ".tga" and ".png" give "rock.png".
    size_t n = strlen(name), e = strlen(ending), r = strlen(replacement);
    if (n < e || strcmp(name + n - e, ending)) return nullptr;
    char *out = (char *)alloc_or_die(n - e + r + 1);
    memcpy(out, name, n - e);
    memcpy(out + n - e, replacement, r + 1);
    return out;
}
