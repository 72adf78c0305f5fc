// racing/object_grid.h — the track's statues sorted into 8 x 8 cells over the middle three
// quarters of the terrain, so that each rider meets only the statues near it; and the order in
// which riders meet each other.
#pragma once

struct bike;

enum { OBJECT_GRID_SIDE = 8 };
constexpr float OBJECT_REACH_FT = 6;   // how far around a rider statues are tested

// The cell row or column of a world coordinate on a terrain of edge size; the outer cells take
// everything beyond the middle three quarters.
int  object_grid_cell(float v, float size);
// Empties the 64 cells (their storage kept) and enters every statue again.
void object_grid_rebuild(void);
// Makes the grid fresh with every track load and releases it with the track (terrain/track_load.h);
// start-up calls it.
void object_grid_register(void);
// The terrain, then every statue within 6 ft of the frame body, each once; a touch stamps the
// statue with the tick. Returns the last object test's result.
int  rider_object_collisions(bike *b);
// The same with the ground's part already made: ground is what bike_terrain_collide returned.
int  rider_objects_collide(bike *b, int ground);
// Heap-sort order of bike pointers: the faster frame body first.
int  compare_rider_speed(const void *a, const void *b);
// The list in compare_rider_speed's heap-sort order, each speed read once rather than at every
// comparison.
void sort_riders_by_speed(bike **list, int count);
// The same order for riders whose frame speeds were read already (at most RIDER_SLOTS):
// order[k] is the place in speeds of the k-th rider.
float rider_frame_speed(const bike *b);
void  riders_speed_order(const float *speeds, int count, int *order);
