// Flying dirt. Spawning and retiring only move nodes between the two lists.
#include "racing/particles.h"
#include "platform/maths.h"

#include <cmath>

#include "bike/roost.h"
#include "shell/globals.h"
#include "terrain/field.h"
#include "terrain/statues.h"
#include "terrain/surface.h"
#include "terrain/track_load.h"

// Once linked, every node sits on exactly one of two lists: spawning pops from g_free and pushes
// onto g_active, and retiring in particles_update moves it back.
static particle_node g_pool[PARTICLE_POOL];
static particle_node *g_free, *g_active;
// link_all sets each billboard to -1 only while this is 0, so the indices the track loader handed
// out survive every later reset.
static int g_linked;   // the free list is built on first use

static billboard *particle_billboard(const particle_node *p)
{
    // A node whose index is -1 or past the current billboards still moves and retires; only its
    // drawing is skipped.
    if (p->billboard < 0 || p->billboard >= billboards.count) return nullptr;
    return &((billboard *)billboards.items)[p->billboard];
}

static void link_all(void)
{
    if (!g_linked)
        for (particle_node &p : g_pool) p.billboard = -1;   // until the track loader hands them out
    g_active = nullptr;
    g_free = nullptr;
    // Walking down from the top leaves g_pool[0] at the head, so after a reset spawns take nodes
    // in index order.
    for (int i = PARTICLE_POOL - 1; i >= 0; --i) {
        g_pool[i].next = g_free;
        g_free = &g_pool[i];
    }
    g_linked = 1;
}

void particle_set_billboard(int node, int index)
{
    // The loader can hand out billboards before any reset; linking first keeps a later first
    // link_all from overwriting them with -1.
    if (!g_linked) link_all();
    if (node >= 0 && node < PARTICLE_POOL) g_pool[node].billboard = index;
}

void particles_reset(void)
{
    link_all();
    const terrain_field *t = terrain_ptr;
    const float middle = t ? t->world_size / 2 : 0;
    for (particle_node &p : g_pool)
        if (billboard *b = particle_billboard(&p)) {
            // Parked 800 ft past the middle with texture 0, so an idle node's billboard stays out
            // of sight.
            b->x = middle + 800;   // beyond any ground
            b->z = middle;
            b->texture = 0;
        }
}

particle_node *particle_spawn(const float position[3], const float velocity[3], const roost_type *style)
{
    if (!g_linked) link_all();
    particle_node *p = g_free;
    // With the pool used up or no style, nothing is taken and the caller gets null.
    if (!p || !style) return nullptr;
    g_free = p->next;
    p->style = style;
    for (int k = 0; k < 3; ++k) {
        p->position[k] = position[k];
        p->velocity[k] = velocity[k];
    }
    if (billboard *b = particle_billboard(p)) {
        b->width = b->height = style->size;
        b->texture = (unsigned)style->texture;
        b->x = position[0], b->y = position[1], b->z = position[2];
        b->color[0] = style->r, b->color[1] = style->g, b->color[2] = style->b, b->color[3] = style->a;
    }
    p->next = g_active;
    g_active = p;
    return p;
}

static_assert((int)ROOST_OUTBOX_MAX >= (int)PARTICLE_POOL, "a full roost outbox would drop what the pool takes");

void particles_launch_roost(void)
{
    for (int i = 0; i < roost_outbox.count; ++i) {
        const roost_request &r = roost_outbox.requests[i];
        particle_spawn(r.position, r.velocity, r.style);
    }
    // Requests that found no free node are dropped here too; nothing is kept for the next tick.
    roost_outbox.count = 0;
}

static unsigned char colour_step(unsigned char c, unsigned char change)
{
    // The change is read as signed, so 0xFF fades by 1 per tick; the sum is clamped, e.g. 3 + (-5)
    // = -2 gives 0.
    const int v = c + (signed char)change;
    return (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
}

void particles_update(void)
{
    const float dt = (float)tick;
    const terrain_field *t = terrain_ptr;
    particle_node **link = &g_active;
    while (particle_node *p = *link) {
        const roost_type &s = *p->style;
        for (int k = 0; k < 3; ++k) p->position[k] += p->velocity[k] * dt;
        for (int k = 0; k < 3; ++k) p->velocity[k] -= p->velocity[k] * (dt * s.drag);
        // Gravity of 32 ft/s² (the units are feet), applied after the drag.
        p->velocity[1] -= 32 * dt;
        billboard *b = particle_billboard(p);
        if (b) {
            b->x = p->position[0], b->y = p->position[1], b->z = p->position[2];
            b->height += dt * s.grow;
            // Width follows height, so the billboard stays square as it grows.
            b->width = b->height;
            b->color[0] = colour_step(b->color[0], s.fade_r);
            b->color[1] = colour_step(b->color[1], s.fade_g);
            b->color[2] = colour_step(b->color[2], s.fade_b);
            b->color[3] = colour_step(b->color[3], s.fade_a);
        }
        // A rising particle may pass under a lip; it is tested once it falls.
        if (p->velocity[1] < 0 && t && p->position[1] < terrain_height_at(t, p->position[0], p->position[2])) {
            if (b) b->texture = 0;
            *link = p->next;
            p->next = g_free;
            g_free = p;
            continue;
        }
        link = &p->next;
    }
}

int particles_active_count(void)
{
    int n = 0;
    for (const particle_node *p = g_active; p; p = p->next) ++n;
    return n;
}

void particles_register(void)
{
    static const track_load_listener listener = {
        .objects_init = nullptr, .particle_billboard = particle_set_billboard, .loaded = nullptr, .released = nullptr};
    track_load_listen(&listener);
}
