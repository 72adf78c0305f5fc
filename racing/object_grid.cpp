// The object grid. Cells and the two merge lists keep their storage, so a tick allocates only
// while a list grows beyond anything it held before.
#include "racing/object_grid.h"

#include <cmath>

#include "racing/race.h"
#include "data/util.h"
#include "bike/bike_record.h"
#include "bike/collision_passes.h"
#include "data/shape.h"
#include "platform/worker_pool.h"
#include "shell/run_records.h"
#include "terrain/field.h"
#include "terrain/statues.h"
#include "terrain/track_load.h"

growable_array object_grid[64];
static growable_array g_merge;   // the other merge list beside rider_object_hits
// The two merge lists of each worker thread (worker_pool_thread_index 1 and up), which meets
// riders with objects side by side with the race's thread.
static growable_array g_worker_merges[WORKER_POOL_MAX][2];

static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

static float grid_size(void)
{
    const terrain_field *t = terrain_ptr;
    return t && t->world_size > 0 ? t->world_size : 1.0f;
}

int object_grid_cell(float v, float size)
{
    const float c = std::floor((v / size - 0.125f) * (4.0f / 3.0f) * 8.0f);
    if (!(c >= 0)) return 0;   // also a coordinate that is not a number
    return c > 7 ? 7 : (int)c;
}

void object_grid_insert(int i)
{
    if (i < 0 || i >= statues.count) return;
    const statue &s = ((const statue *)statues.items)[i];
    if (!s.shape) return;
    const float r = shape_get_bounding_radius(s.shape), size = grid_size();
    for (int row = object_grid_cell(s.z - r, size); row <= object_grid_cell(s.z + r, size); ++row)
        for (int col = object_grid_cell(s.x - r, size); col <= object_grid_cell(s.x + r, size); ++col) {
            growable_array &cell = object_grid[row * OBJECT_GRID_SIDE + col];
            if (!cell.items) growable_array_init(&cell, sizeof(int));
            growable_array_append(&cell, &i);   // a cell that cannot grow goes without it
        }
}

void object_grid_rebuild(void)
{
    for (growable_array &cell : object_grid) cell.count = 0;
    for (int i = 0; i < statues.count; ++i) object_grid_insert(i);
}

static void list_ready(growable_array *list)
{
    if (!list->items) growable_array_init(list, sizeof(int));
    list->count = 0;
}

// out = the ascending union of a and b, without repeats.
static void merge_into(growable_array *out, const growable_array *a, const growable_array *b)
{
    list_ready(out);
    const int *x = (const int *)a->items, *y = (const int *)b->items;
    int i = 0, j = 0;
    while (i < a->count || j < b->count) {
        int v;
        if (j >= b->count || (i < a->count && x[i] < y[j])) v = x[i++];
        else if (i >= a->count || y[j] < x[i]) v = y[j++];
        else v = x[i++], ++j;
        growable_array_append(out, &v);
    }
}

int rider_object_collisions(bike *b) { return rider_objects_collide(b, bike_terrain_collide(b)); }

int rider_objects_collide(bike *b, int ground)
{
    int result = ground;
    const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]);
    const float size = grid_size(), x = (float)p[0], z = (float)p[2];
    const int row0 = object_grid_cell(z - OBJECT_REACH_FT, size), row1 = object_grid_cell(z + OBJECT_REACH_FT, size);
    const int col0 = object_grid_cell(x - OBJECT_REACH_FT, size), col1 = object_grid_cell(x + OBJECT_REACH_FT, size);
    const growable_array *list = &object_grid[row0 * OBJECT_GRID_SIDE + col0];
    // On a worker the shared lists and statue shapes are the race thread's: it merges into its
    // own lists and places stand-ins of the statues.
    const int thread = worker_pool_thread_index();
    if (row0 != row1 || col0 != col1) {
        growable_array *from = thread ? &g_worker_merges[thread][0] : &rider_object_hits;
        growable_array *to = thread ? &g_worker_merges[thread][1] : &g_merge;
        list_ready(from);
        for (int row = row0; row <= row1; ++row)
            for (int col = col0; col <= col1; ++col) {
                merge_into(to, from, &object_grid[row * OBJECT_GRID_SIDE + col]);
                growable_array *t = from;
                from = to, to = t;
            }
        list = from;
    }
    const int *index = (const int *)list->items;
    statue *all = (statue *)statues.items;
    bike_bounds bounds;
    bike_bounds_of(b, &bounds);
    for (int k = 0; k < list->count; ++k) {
        if (index[k] < 0 || index[k] >= statues.count) continue;
        statue &s = all[index[k]];
        const float position[3] = {s.x, s.y, s.z};
        // A statue clear of the whole bike touches none of its parts.
        if (s.shape && bike_bounds_miss_sphere(&bounds, position, s.shape->bounding_radius)) {
            result = 0;
            continue;
        }
        shape *object = thread && s.shape ? shape_stand_in(0, s.shape) : s.shape;
        result = bike_collide_object(b, object, nullptr, position, s.turn_value != 0 ? identity : s.orientation);
        // Riders side by side may stamp one statue: all with this tick.
        if (result) __atomic_store_n(&s.last_hit_tick, tick_count, __ATOMIC_RELAXED);
    }
    return result;
}

float rider_frame_speed(const bike *b)
{
    const dReal *v = dBodyGetLinearVel(b->bodies[BODY_FRAME]);
    const float x = (float)v[0], y = (float)v[1], z = (float)v[2];
    return std::sqrt(x * x + y * y + z * z);
}

static int compare_speeds(float sa, float sb) { return sa > sb ? -1 : sa < sb ? 1 : 0; }

int compare_rider_speed(const void *a, const void *b)
{
    return compare_speeds(rider_frame_speed(*(bike *const *)a), rider_frame_speed(*(bike *const *)b));
}

// A rider's speed with its place in the list, the size of a pointer: the heap sort makes the
// same comparisons and moves as over the pointers themselves.
struct speed_key {
    float speed;
    int   at;
};

static int compare_speed_keys(const void *a, const void *b)
{
    return compare_speeds(((const speed_key *)a)->speed, ((const speed_key *)b)->speed);
}

void riders_speed_order(const float *speeds, int count, int *order)
{
    static speed_key keys[RIDER_SLOTS];
    for (int i = 0; i < count; ++i) keys[i] = {speeds[i], i};
    heap_sort(keys, count, sizeof keys[0], compare_speed_keys);
    for (int i = 0; i < count; ++i) order[i] = keys[i].at;
}

void sort_riders_by_speed(bike **list, int count)
{
    static float speeds[RIDER_SLOTS];
    static int order[RIDER_SLOTS];
    static bike *sorted[RIDER_SLOTS];
    if (count > RIDER_SLOTS) {
        heap_sort(list, count, sizeof list[0], compare_rider_speed);
        return;
    }
    for (int i = 0; i < count; ++i) speeds[i] = rider_frame_speed(list[i]);
    riders_speed_order(speeds, count, order);
    for (int i = 0; i < count; ++i) sorted[i] = list[order[i]];
    for (int i = 0; i < count; ++i) list[i] = sorted[i];
}

static void grid_init(void)
{
    for (growable_array &cell : object_grid) growable_array_init(&cell, sizeof(int));
}

static void grid_free(void)
{
    for (growable_array &cell : object_grid) growable_array_free(&cell);
    for (auto &lists : g_worker_merges)
        for (growable_array &list : lists)
            if (list.items) growable_array_free(&list);
}

void object_grid_register(void)
{
    static const track_load_listener listener = {
        .objects_init = grid_init, .particle_billboard = nullptr, .loaded = object_grid_rebuild, .released = grid_free};
    track_load_listen(&listener);
}
