// The collision passes on headless bikes whose every part is one sphere at its body's origin,
// over a flat field at height 0.
#include "bike_fixture.h"
#include "one_sphere.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bike/bike_worlds.h"
#include "bike/collision_passes.h"
#include "bike/ground_contact.h"
#include "data/shape.h"
#include "platform/worker_pool.h"
#include "racing/race.h"
#include "terrain/field.h"
#include "terrain/terrain_fixture.h"

namespace {

const float PART_RADIUS = 0.3f;

// Whether the parts carry the box of their sphere, as shapes read from files do: the pass over
// pairs leaves out the tests whose boxes lie apart.
bool part_body_box = false;

shape *load_part_shape(const char *)
{
    shape *s = one_sphere_shape(PART_RADIUS);
    s->has_body_box = part_body_box;
    for (int k = 0; k < 3; ++k) s->body_lo[k] = -PART_RADIUS, s->body_hi[k] = PART_RADIUS;
    return s;
}
void free_part_shape(shape *s) { mem_free(s); }

struct CollisionPasses : BikeWorld {
    small_field ground{2, 2.0f, [](int, int) { return 0.0f; }};
    terrain_field *saved_terrain = nullptr;
    int saved_rules[16];

    void SetUp() override
    {
        BikeWorld::SetUp();
        static const bike_resource_loaders loaders = {
            fake_bike_resources::texture, fake_bike_resources::info_text, fake_bike_resources::plate,
            fake_bike_resources::plate_delete, load_part_shape, free_part_shape};
        bike_resources_set(&loaders);
        contact_group = dJointGroupCreate(0);
        saved_terrain = terrain_ptr;
        terrain_ptr = ground.t;
        memcpy(saved_rules, server_rules, sizeof saved_rules);
        memset(server_rules, 0, sizeof server_rules);
        tick_count = 1000;
        first_bump_tick = -1;
    }
    void TearDown() override
    {
        memcpy(server_rules, saved_rules, sizeof saved_rules);
        terrain_ptr = saved_terrain;
        dJointGroupDestroy(contact_group);
        contact_group = nullptr;
        BikeWorld::TearDown();
    }
    // A bike high above the field, facing -z, its centre at (x, 20, z).
    bike *bike_at(float x, float z, float heading = 0)
    {
        bike *b = make();
        if (heading != 0) bike_rotate(b, 0, 1, 0, heading);
        bike_translate(b, x, 20, z);
        return b;
    }
    static void set_height(bike *b, int body, float y)
    {
        const dReal *p = dBodyGetPosition(b->bodies[body]);
        dBodySetPosition(b->bodies[body], p[0], y, p[2]);
    }
    static void set_velocity(bike *b, float vx, float vy, float vz)
    {
        for (dBodyID body : b->bodies) dBodySetLinearVel(body, vx, vy, vz);
    }
    static bool rider_attached(bike *b) { return dJointGetBody(b->joints[JOINT_RIDER], 0) != nullptr; }
};

TEST_F(CollisionPasses, GroundTouchesOfBodyPartsRaiseTheMishapFlag)
{
    struct Case { const char *what; int body; int want_result, want_mishap; };
    const Case cases[] = {
        {"in the air", -1, 0, 0},
        {"frame", BODY_FRAME, 1, 0},
        {"upper fork", BODY_FORK_UPPER, 1, 1},
        {"lower fork", BODY_FORK_LOWER, 1, 1},
        {"swingarm", BODY_SWINGARM, 1, 1},
        {"rider", BODY_RIDER, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bike *b = bike_at(8, 8);
        if (c.body >= 0) set_height(b, c.body, 0.2f);
        EXPECT_EQ(bike_terrain_collide(b), c.want_result);
        EXPECT_EQ(b->mishap_flag, c.want_mishap);
        EXPECT_EQ(b->crash_counter, 0);
        dJointGroupEmpty(contact_group);
        bike_destroy(b);
    }
}

TEST_F(CollisionPasses, OnlyAFastUpsideDownRiderCrashesOnTheGround)
{
    dMatrix3 upside_down;
    dRFromAxisAndAngle(upside_down, 1, 0, 0, M_PI);
    struct Case { const char *what; bool flipped; float speed; int crash_count, table_entry; int want_counter; };
    const Case cases[] = {
        {"right side up, fast", false, 20, 0, 0, 0},
        {"upside down, slow", true, 5, 0, 0, 0},
        {"upside down, fast", true, 5.5f, 0, 0, 512},
        {"with a delay from the server", true, 20, 0, 40, 552},
        {"past the table's end", true, 20, 23, 70, 582},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server_rules[c.crash_count > 15 ? 15 : c.crash_count] = c.table_entry;
        bike *b = bike_at(8, 8);
        b->crash_count = c.crash_count;
        set_height(b, BODY_RIDER, 0.2f);
        if (c.flipped) dBodySetRotation(b->bodies[BODY_RIDER], upside_down);
        dBodySetLinearVel(b->bodies[BODY_RIDER], c.speed, 0, 0);
        EXPECT_EQ(bike_terrain_collide(b), 1);
        EXPECT_EQ(b->crash_counter, c.want_counter);
        EXPECT_EQ(b->crash_count, c.crash_count + (c.want_counter ? 1 : 0));
        EXPECT_EQ(rider_attached(b), c.want_counter == 0);
        dJointGroupEmpty(contact_group);
        bike_destroy(b);
        memset(server_rules, 0, sizeof server_rules);
    }
    // No crash while a bump is being ridden out.
    bike *b = bike_at(8, 8);
    b->bump_timer = -1;
    set_height(b, BODY_RIDER, 0.2f);
    dBodySetRotation(b->bodies[BODY_RIDER], upside_down);
    dBodySetLinearVel(b->bodies[BODY_RIDER], 20, 0, 0);
    bike_terrain_collide(b);
    EXPECT_EQ(b->crash_counter, 0);
    bike_destroy(b);
}

TEST_F(CollisionPasses, ARiderHittingAnObjectFastCrashes)
{
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    shape *bale = one_sphere_shape(1);
    struct Case { float speed; int want_crash; };
    const Case cases[] = {{20, 0}, {20.5f, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.speed);
        bike *b = bike_at(8, 8);
        const dReal *r = dBodyGetPosition(b->bodies[BODY_RIDER]);
        float at[3] = {(float)r[0] + 1.1f, (float)r[1], (float)r[2]};
        dBodySetLinearVel(b->bodies[BODY_RIDER], c.speed, 0, 0);
        int flags = bike_collide_object(b, bale, nullptr, at, identity);
        EXPECT_TRUE(flags & HIT_RIDER);
        EXPECT_EQ(b->crash_counter > 0, c.want_crash == 1);
        // The contact, and the hinge to the frame while the rider stays on.
        EXPECT_EQ(dBodyGetNumJoints(b->bodies[BODY_RIDER]), c.want_crash ? 1 : 2);
        dJointGroupEmpty(contact_group);
        bike_destroy(b);
    }
    mem_free(bale);
}

// Two bikes facing each other, or one running into the other's side.
TEST_F(CollisionPasses, BumpsSetTheTimersByWhoHitWhom)
{
    // A faces -z; B sits ahead of it. Head-on: B turned to face +z, front wheels together.
    bike *a = bike_at(8, 8);
    const dReal *af = dBodyGetPosition(a->bodies[BODY_FRONT_WHEEL]);
    float front_z = (float)af[2];
    bike *b = bike_at(8, 0, (float)M_PI);
    const dReal *bf = dBodyGetPosition(b->bodies[BODY_FRONT_WHEEL]);
    bike_translate(b, 0, 0, (front_z - 0.4f) - (float)bf[2]);
    set_velocity(a, 0, 0, -12);
    set_velocity(b, 0, 0, 12);
    int flags = bike_collide_bikes(a, b, 0);
    EXPECT_TRUE(flags & HIT_FRONT_WHEEL);
    EXPECT_EQ(a->bump_timer, 128);
    EXPECT_EQ(b->bump_timer, 128);
    EXPECT_EQ(a->last_bump_tick, 1000);
    EXPECT_EQ(b->last_bump_tick, 1000);
    EXPECT_EQ(first_bump_tick, 1000);
    dJointGroupEmpty(contact_group);
    bike_destroy(b);

    // A's front wheel into the side of B's frame: B crosses in front of A.
    b = bike_at(0, 0, (float)M_PI / 2);
    const dReal *frame = dBodyGetPosition(b->bodies[BODY_FRAME]);
    bike_translate(b, 8 - (float)frame[0], (float)af[1] - (float)frame[1],
                   front_z - 0.5f - (float)frame[2]);
    set_velocity(b, 6, 0, 0);
    a->bump_timer = 0;
    b->bump_timer = -10;
    a->recent_line_ids[2] = b->recent_line_ids[1] = 9;
    tick_count = 1001;
    flags = bike_collide_bikes(a, b, 0);
    EXPECT_TRUE(flags & HIT_FRAME);
    EXPECT_FALSE(flags & (HIT_FRONT_WHEEL | HIT_FORK_LOWER));
    EXPECT_EQ(a->bump_timer, 192);
    EXPECT_EQ(b->bump_timer, -640);
    EXPECT_EQ(a->recent_line_ids[2], 0);
    EXPECT_EQ(b->recent_line_ids[1], 0);
    EXPECT_EQ(first_bump_tick, 1000);   // only the first contact of the race
    dJointGroupEmpty(contact_group);

    // Seen from B: A's front wheel hit it, so A's timer goes up and B's deeper.
    a->bump_timer = 0;
    b->bump_timer = -10;
    tick_count = 1002;
    flags = bike_collide_bikes(b, a, 0);
    EXPECT_TRUE(flags & HIT_FRONT_WHEEL);
    EXPECT_EQ(a->bump_timer, 192);
    EXPECT_EQ(b->bump_timer, -640);
    dJointGroupEmpty(contact_group);
    bike_destroy(b);
    bike_destroy(a);
}

// With the fork flag, B's front parts hit by A's other parts only test.
TEST_F(CollisionPasses, ForkFlagMakesFrontPartsTestOnly)
{
    bike *a = bike_at(8, 8);
    bike *b = bike_at(0, 0, (float)M_PI / 2);
    // B's front wheel sits on A's frame.
    const dReal *frame = dBodyGetPosition(a->bodies[BODY_FRAME]);
    const dReal *wheel = dBodyGetPosition(b->bodies[BODY_FRONT_WHEEL]);
    bike_translate(b, (float)(frame[0] - wheel[0]) + 0.5f, (float)(frame[1] - wheel[1]),
                   (float)(frame[2] - wheel[2]));
    for (int fork_flag = 0; fork_flag < 2; ++fork_flag) {
        SCOPED_TRACE(fork_flag);
        int flags = bike_collide_bikes(a, b, fork_flag);
        EXPECT_TRUE(flags & HIT_FRONT_WHEEL);
        // Its axle hinge, and a contact only without the flag.
        EXPECT_EQ(dBodyGetNumJoints(b->bodies[BODY_FRONT_WHEEL]) > 1, fork_flag == 0);
        dJointGroupEmpty(contact_group);
    }
    bike_destroy(b);
    bike_destroy(a);
}

// The list pass skips pairs by their whole-bike boxes: it must make exactly the contacts the
// all-pairs loop makes, down to bikes a hair inside and outside touching distance, and in its
// order whatever the bikes' order along x (a bike that bumped this tick pushes its later pairs
// apart directly, so an order changed shows in the joints made).
TEST_F(CollisionPasses, ListPassMakesTheContactsOfEveryPair)
{
    // Side by side, facing -z: the parts of neighbours under 0.6 ft apart touch (two 0.3 ft spheres).
    const float rows[][7] = {
        {0, 0.599f, 1.2f, 1.801f, 6, 6.3f, 40},
        {1.2f, 40, 0.599f, 6.3f, 1.801f, 0, 6},
    };
    for (int boxed = 0; boxed < 2; ++boxed)
    for (const auto &xs : rows) {
        SCOPED_TRACE(boxed ? "parts boxed" : "parts without boxes");
        part_body_box = boxed;
        bike *bikes[std::size(xs)];
        for (size_t i = 0; i < std::size(xs); ++i) bikes[i] = bike_at(xs[i], 0);
        const int n = (int)std::size(xs);
        for (int lost = 0; lost < 2; ++lost) {
            SCOPED_TRACE(lost);
            // A bike whose box is spoilt meets every other in the list pass as in the loop.
            if (lost) dBodySetPosition(bikes[3]->bodies[BODY_RIDER], NAN, 20, 0);
            ++tick_count;
            long before = contact_joints_made();
            int touching_pairs = 0;
            for (int i = 0; i < n; ++i)
                for (int j = i + 1; j < n; ++j) touching_pairs += bike_collide_bikes(bikes[i], bikes[j], 0) != 0;
            const long all_pairs = contact_joints_made() - before;
            int bumped[std::size(xs)];
            for (int i = 0; i < n; ++i) bumped[i] = bikes[i]->last_bump_tick == tick_count;
            dJointGroupEmpty(contact_group);
            EXPECT_GE(touching_pairs, 3);   // 0-1, 4-5 whole; the tyres reach a little further

            ++tick_count;   // a pair that touched this tick would push apart directly, making no joints
            before = contact_joints_made();
            bike_collide_list(bikes, n);
            EXPECT_EQ(contact_joints_made() - before, all_pairs);
            for (int i = 0; i < n; ++i) EXPECT_EQ(bikes[i]->last_bump_tick == tick_count, bumped[i]) << i;
            dJointGroupEmpty(contact_group);
        }
        for (bike *b : bikes) bike_destroy(b);
    }
    part_body_box = false;

    // A box spoilt by a position that is not a number never counts as apart.
    const float xs[] = {0, 40};
    bike *bikes[] = {bike_at(xs[0], 0), bike_at(xs[1], 0)};
    dBodySetPosition(bikes[1]->bodies[BODY_RIDER], NAN, 20, 0);
    bike_bounds near, lost;
    bike_bounds_of(bikes[0], &near);
    bike_bounds_of(bikes[1], &lost);
    EXPECT_FALSE(bike_bounds_apart(&near, &lost));
    const float far_centre[3] = {100, 20, 0};
    EXPECT_TRUE(bike_bounds_miss_sphere(&near, far_centre, 1));
    EXPECT_FALSE(bike_bounds_miss_sphere(&lost, far_centre, 1));
    for (bike *b : bikes) bike_destroy(b);
}

// Two bikes touching on nearly every tick for 6 s are hooked together and let through each other
// until their boxes part; touching now and then, they never are.
TEST_F(CollisionPasses, HookedBikesAreLetThroughUntilTheyPart)
{
    const float touching = 0.45f, near = 1.0f, far = 40;   // x of the second bike
    auto place = [](bike *b, float x) {
        const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]);
        bike_translate(b, x - (float)p[0], 0, 0);
    };
    // One tick of the list pass with the second bike at x: whether the two touched.
    auto step = [&](bike *a, bike *b, float x) {
        place(b, x);
        ++tick_count;
        bike *list[] = {a, b};
        bike_collide_list(list, 2);
        dJointGroupEmpty(contact_group);
        return b->last_bump_tick == tick_count && a->last_bump_tick == tick_count;
    };
    {
        // The spots: "near" has the boxes meeting with no touch, so a pair held there has not parted.
        bike *a = bike_at(0, 0), *b = bike_at(far, 0);
        place(b, near);
        bike_bounds ba, bb;
        bike_bounds_of(a, &ba);
        bike_bounds_of(b, &bb);
        ASSERT_FALSE(bike_bounds_apart(&ba, &bb));
        ASSERT_FALSE(step(a, b, near));
        ASSERT_TRUE(step(a, b, touching));
        bike_destroy(a);
        bike_destroy(b);
    }
    struct Case { const char *what; int every; bool let_through; };
    const Case cases[] = {
        {"touching on every tick", 1, true},
        {"touching on every 16th tick", 16, true},
        {"touching on every 64th tick", 64, false},
    };
    const int second = 128, hooked = 6 * second;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bike *a = bike_at(0, 0), *b = bike_at(far, 0);
        int last_touch = -1;
        for (int t = 0; t < hooked + 3 * second; ++t)
            if (step(a, b, t % c.every == 0 ? touching : near)) last_touch = t;
        if (c.let_through) {
            EXPECT_GE(last_touch, hooked - c.every);
            EXPECT_LE(last_touch, hooked + c.every);
            // Parted for a tick, they meet again at once, and are let through only after a new hook.
            EXPECT_FALSE(step(a, b, far));
            EXPECT_TRUE(step(a, b, touching));
            int touches = 1;
            for (int t = 1; t < hooked - c.every; ++t) touches += step(a, b, t % c.every == 0 ? touching : near);
            EXPECT_EQ(touches, (hooked - c.every - 1) / c.every + 1);
        } else {
            EXPECT_GE(last_touch, hooked + 3 * second - c.every);
        }
        bike_destroy(a);
        bike_destroy(b);
    }
    // A third bike touching one of a pair let through leaves the two let through: met again inside
    // each other, they would be thrown apart.
    bike *a = bike_at(0, 0), *b = bike_at(far, 0), *c = bike_at(-far, 0);
    b->rider_slot = 1, c->rider_slot = 2;   // as in a race, each bike in a slot of its own
    for (int t = 0; t <= hooked + 1; ++t) step(a, b, touching);
    ASSERT_NE(b->last_bump_tick, tick_count);
    for (int t = 0; t < second; ++t) {
        place(c, t % 2 ? -far : -touching);
        ++tick_count;
        bike *list[] = {a, b, c};
        bike_collide_list(list, 3);
        dJointGroupEmpty(contact_group);
        EXPECT_EQ(c->last_bump_tick == tick_count, t % 2 == 0) << t;
        EXPECT_NE(b->last_bump_tick, tick_count) << t;
    }
    bike_destroy(a);
    bike_destroy(b);
    bike_destroy(c);
}

}  // namespace

// The pairs of a pile of bikes found side by side on the pool, then made on one thread, must make
// what the list pass makes on one thread: the same joints and forces in the same order (so the
// world steps to the same bits), the same wheel contacts, bump timers and marks. In the pile most
// bikes touch several others, so after a bike's first bump its later pairs push apart directly.
// With each bike in a world of its own, as a race has them, each bike's share of the joints is
// also made on the pool.
TEST_F(CollisionPasses, PairsFoundSideBySideMakeWhatOneThreadMakes)
{
    part_body_box = true;
    struct spot { float x, z, heading; };
    const spot pile[] = {
        {0, 0, 0}, {0.45f, 0.3f, 0}, {0.9f, -0.2f, 0.3f}, {0.2f, 4.5f, (float)M_PI}, {1.35f, 1, 0},
        {-0.5f, 7, 1.5f}, {0.6f, 9, 0}, {30, 0, 0}, {30.5f, 0.1f, 0}, {1.8f, 0.4f, -0.2f},
    };
    const int n = (int)std::size(pile);
    // The pass on a fresh pile, then one world step: every body's state and each bike's marks.
    auto ride = [&](int threads, int apart) {
        bike *bikes[std::size(pile)];
        bike_worlds_apart = apart;
        for (int i = 0; i < n; ++i) bikes[i] = bike_at(pile[i].x, pile[i].z, pile[i].heading);
        bike_worlds_apart = 0;
        for (int i = 0; i < n; ++i) set_velocity(bikes[i], 2.0f * i - 9, 0, 12 - 1.5f * i);
        tick_count = 2000;
        first_bump_tick = -1;
        const long joints0 = contact_joints_made(), pairs0 = bike_pairs_joined;
        if (threads == 0) {
            bike_collide_list(bikes, n);
        } else {
            worker_pool_set_threads(threads);
            const int found = bike_pairs_plan(bikes, n, nullptr);
            worker_pool_run(found, [](void *, int k) { bike_pair_find(k); }, nullptr);
            if (apart) bike_pairs_make_apart();
            else bike_pairs_make();
            worker_pool_set_threads(1);
        }
        std::string marks = std::to_string(contact_joints_made() - joints0) + " joints, " +
                            std::to_string(bike_pairs_joined - pairs0) + " pairs joined, first bump " +
                            std::to_string(first_bump_tick) + "\n";
        for (bike *b : bikes) {
            marks += std::to_string(b->bump_timer) + " " + std::to_string(b->last_bump_tick);
            for (const wheel_record &w : b->wheels) marks += " " + std::to_string(w.depth);
            marks += "\n";
        }
        dRandSetSeed(1);
        if (apart) {
            for (bike *b : bikes) {
                dWorldStep(b->world, 1.0 / 128);
                dJointGroupEmpty(b->contacts);
            }
        } else {
            dWorldStep(physics_world, 1.0 / 128);
            dJointGroupEmpty(contact_group);
        }
        std::vector<dReal> state;
        for (bike *b : bikes)
            for (dBodyID body : b->bodies)
                for (const dReal *v : {dBodyGetPosition(body), dBodyGetLinearVel(body), dBodyGetAngularVel(body)})
                    state.insert(state.end(), v, v + 3);
        for (bike *b : bikes) bike_destroy(b);
        return std::make_pair(marks, state);
    };
    for (int apart : {0, 1}) {
        SCOPED_TRACE(apart ? "a world for each bike" : "one world");
        const long pairs0 = bike_pairs_joined;
        const auto one = ride(0, apart);
        EXPECT_GE(bike_pairs_joined - pairs0, 3);
        EXPECT_NE(one.first.find(" 2000 "), std::string::npos) << one.first;   // some bike bumped
        for (int threads : {1, 2, 4}) {
            SCOPED_TRACE(threads);
            const auto side_by_side = ride(threads, apart);
            EXPECT_EQ(side_by_side.first, one.first);
            ASSERT_EQ(side_by_side.second.size(), one.second.size());
            EXPECT_EQ(memcmp(side_by_side.second.data(), one.second.data(), one.second.size() * sizeof(dReal)), 0);
        }
    }
    worker_pool_stop();
    part_body_box = false;
}
