/*
 * Builds bikes in the BikeWorld fixture with the fake_bike_resources loaders and checks what
 * creation makes: bodies, joints, plate, textures and shapes, each given back on bike_destroy.
 * Further tests cover a skin that falls back to the catalogue's with one warning, plate colours
 * read from a texture's text, rest pose and heading, snapshots, fading a touched bike, reattaching
 * the rider and the wheel's mass. Unknown model names and part shapes larger than a bike fall back
 * or are refused, with a log line each time. Every test ends with bike_destroy, and the fake
 * counters of plates and shapes return to zero after it.
 */
#include "bike_fixture.h"
#include "bike/plate_colours.h"
#include "bike/setters.h"
#include <cmath>
#include <cstring>
#include <vector>

static void expect_near3(const dReal *p, float x, float y, float z, double eps = 1e-5)
{
    // Each component is compared on its own against eps.
    EXPECT_NEAR(p[0], x, eps);
    EXPECT_NEAR(p[1], y, eps);
    EXPECT_NEAR(p[2], z, eps);
}

TEST_F(BikeWorld, CreationBuildsBodiesJointsAndPlate)
{
    unsigned bytes_before = render_stats.texture_bytes;
    bike *b = make("123456789");
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(b->total_mass, 13.95875f, 1e-4f);
    // A nine-digit number is cut to seven characters, both in the bike and in the text the plate
    // is made from.
    EXPECT_STREQ(b->number_text, "1234567");
    EXPECT_EQ(fake_bike_resources::last_plate_text(), "1234567");
    EXPECT_EQ(b->rider_slot, 3);
    // 900 and 11 to 14 are the ids the fake loaders hand out.
    EXPECT_EQ(b->plate_texture, 900u);
    EXPECT_EQ(b->handles.bike_texture, 11u);
    EXPECT_EQ(b->handles.wheel_texture, 12u);
    EXPECT_EQ(b->handles.rider_body_texture, 13u);
    EXPECT_EQ(b->handles.head_texture, 14u);
    EXPECT_EQ(fake_bike_resources::shapes(), 7);
    EXPECT_FLOAT_EQ(b->engine_inertia, info.engine_inertia);
    // 48 / 13 is about 3.692.
    EXPECT_FLOAT_EQ(b->final_drive, 48.0f / 13);

    // Joint types in joint index order; only the last, rider to frame, is a hinge2.
    const int types[BIKE_JOINTS] = {dJointTypeHinge, dJointTypeHinge, dJointTypeHinge, dJointTypeSlider,
                                    dJointTypeHinge, dJointTypeHinge2};
    for (int i = 0; i < BIKE_JOINTS; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(b->joints[i], nullptr);
        EXPECT_EQ(dJointGetType(b->joints[i]), types[i]);
        EXPECT_EQ(dJointGetFeedback(b->joints[i]), &b->feedback[i]);
    }
    // For each joint, its body 0 and then its body 1.
    const int attached[BIKE_JOINTS][2] = {{BODY_FORK_LOWER, BODY_FRONT_WHEEL}, {BODY_SWINGARM, BODY_REAR_WHEEL},
                                          {BODY_FORK_UPPER, BODY_FRAME},       {BODY_FORK_UPPER, BODY_FORK_LOWER},
                                          {BODY_SWINGARM, BODY_FRAME},         {BODY_RIDER, BODY_FRAME}};
    for (int i = 0; i < BIKE_JOINTS; ++i) {
        EXPECT_EQ(dJointGetBody(b->joints[i], 0), b->bodies[attached[i][0]]) << i;
        EXPECT_EQ(dJointGetBody(b->joints[i], 1), b->bodies[attached[i][1]]) << i;
    }
    EXPECT_EQ(b->wheels[WHEEL_FRONT].body, b->bodies[BODY_FRONT_WHEEL]);
    EXPECT_FLOAT_EQ(b->wheels[WHEEL_REAR].radius, 0.75f);
    EXPECT_FLOAT_EQ(b->wheels[WHEEL_FRONT].axle[0], 1);
    // Finite rotation mode is on for the front wheel and off for the frame.
    EXPECT_NE(dBodyGetFiniteRotationMode(b->bodies[BODY_FRONT_WHEEL]), 0);
    EXPECT_EQ(dBodyGetFiniteRotationMode(b->bodies[BODY_FRAME]), 0);
    EXPECT_EQ(b->gate_times.capacity, 16);
    EXPECT_EQ(b->line_samples[0].element_size, 20);

    // Creation adds 87380 texture bytes, and destruction takes the same amount off again.
    EXPECT_EQ(render_stats.texture_bytes, bytes_before + 87380);
    bike_destroy(b);
    EXPECT_EQ(render_stats.texture_bytes, bytes_before);
    EXPECT_EQ(fake_bike_resources::plates(), 0);
    EXPECT_EQ(fake_bike_resources::shapes(), 0);
}

// A texture that does not load falls back to the catalogue's, with a warning: one for the race,
// not one for every bike that asks for it.
TEST_F(BikeWorld, MissingSkinFallsBackToCatalogueTexture)
{
    // Three riders ask for the same missing skin, and each gets the catalogue's texture 13.
    for (int rider = 0; rider < 3; ++rider) {
        bike *b = bike_create_from_info(&info, rider, {.number_text = "", .rider_texture = "@gear/rider_body-nosuch.png"});
        EXPECT_EQ(b->handles.rider_body_texture, 13u);
        bike_destroy(b);
    }
    int warned = 0;
    // A single warning in the last 40 console lines across all three bikes.
    for (int i = 0; i < 40; ++i)
        if (console_last_line(i) == "Warning: Can't load @gear/rider_body-nosuch.png") warned++;
    EXPECT_EQ(warned, 1);
}

TEST_F(BikeWorld, PlateColoursComeFromTheBikeTexturesText)
{
    // The text of texture 11, the bike texture: background 0, 0, 1 becomes 0, 0, 255.
    fake_bike_resources::info()[11] = "[numberbackground:0,0,1][numberforeground:1,1,1]";
    bike *b = make();
    // Background first, then foreground, three bytes each.
    const unsigned char want[6] = {0, 0, 255, 255, 255, 255};
    EXPECT_EQ(memcmp(fake_bike_resources::last_colours(), want, 6), 0);
    bike_destroy(b);
}

// Without a plate nothing is deleted and nothing comes off the texture count.
TEST_F(BikeWorld, NoPlateTakesNothingOff)
{
    bike *b = make();
    // With plate_texture 0 neither the byte count nor the fake plate count changes.
    render_stats.texture_bytes = 5;
    b->plate_texture = 0;
    bike_destroy(b);
    EXPECT_EQ(render_stats.texture_bytes, 5u);
    EXPECT_EQ(fake_bike_resources::plates(), 1);
}

TEST(BikePlateColours, Table)
{
    struct Case { const char *text; unsigned char bg[3], fg[3]; };
    // Components run 0 to 1 and are scaled to 255 and clamped: 2 gives 255, -1 gives 0, 0.5 gives
    // 127, infinities clamp to 0 and 255; no text, a list of two numbers or a NaN component keeps
    // white background and black foreground.
    const Case cases[] = {
        {nullptr, {255, 255, 255}, {0, 0, 0}},
        {"[numberbackground:2,1,-1]", {255, 255, 0}, {0, 0, 0}},
        {"x [numberforeground:0.5,0,1] y", {255, 255, 255}, {127, 0, 255}},
        {"[numberbackground:0,0]", {255, 255, 255}, {0, 0, 0}},            // two numbers: default
        {"[numberbackground:nan,0,0]", {255, 0, 0}, {0, 0, 0}},            // NaN keeps its default
        {"[numberbackground:-inf,inf,0]", {0, 255, 0}, {0, 0, 0}},
        {"[numberbackground:0,0,0][numberforeground:1,1,0]", {0, 0, 0}, {255, 255, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        unsigned char bg[3], fg[3];
        bike_plate_colours(c.text, bg, fg);
        EXPECT_EQ(memcmp(bg, c.bg, 3), 0) << int(bg[0]) << " " << int(bg[1]) << " " << int(bg[2]);
        EXPECT_EQ(memcmp(fg, c.fg, 3), 0) << int(fg[0]) << " " << int(fg[1]) << " " << int(fg[2]);
    }
}

TEST_F(BikeWorld, RestPoseClearsAndRotateSetsHeading)
{
    bike *b = make();
    bike_translate(b, 10, 2, -3);
    for (dBodyID body : b->bodies) {
        dBodySetLinearVel(body, 1, 2, 3);
        dBodySetAngularVel(body, 1, 0, 0);
    }
    b->gear = 3;
    b->simulated_weight = 0.5f;
    b->crash_counter = 9;
    b->land_damping = 4;
    b->input.throttle = 1;
    bike_record_gate_time(b, 3, 77);

    bike_reset_pose(b);
    for (int i = 0; i < BIKE_BODIES; ++i) {
        SCOPED_TRACE(i);
        const dReal *r = dBodyGetRotation(b->bodies[i]);
        // The diagonal of ODE's 3 x 4 rotation matrix sits at indices 0, 5 and 10.
        EXPECT_DOUBLE_EQ(r[0], 1);
        EXPECT_DOUBLE_EQ(r[5], 1);
        EXPECT_DOUBLE_EQ(r[10], 1);
        expect_near3(dBodyGetLinearVel(b->bodies[i]), 0, 0, 0);
        expect_near3(dBodyGetAngularVel(b->bodies[i]), 0, 0, 0);
    }
    // The rest positions come back even though the bike was translated by (10, 2, -3).
    expect_near3(dBodyGetPosition(b->bodies[BODY_RIDER]), 0, 4.5f, 4.12f);
    expect_near3(dBodyGetPosition(b->bodies[BODY_FRAME]), 0, 1.98f, 3.6f);
    EXPECT_EQ(b->gear, 0);
    EXPECT_EQ(b->simulated_weight, 1);
    EXPECT_EQ(b->crash_counter, 0);
    EXPECT_EQ(b->land_damping, 1);
    EXPECT_EQ(b->robot_stamp, -1000000);
    EXPECT_EQ(b->contact_flags, -1);
    EXPECT_EQ(b->last_hit, -1);
    EXPECT_EQ(b->input.throttle, 0);
    EXPECT_EQ(bike_get_gate_time(b, 3), -1);

    // A quarter turn about y carries the frame's forward, local -z, to world -x.
    bike_rotate(b, 0, 1, 0, (float)M_PI / 2);
    dVector3 forward;
    dBodyVectorToWorld(b->bodies[BODY_FRAME], 0, 0, -1, forward);
    expect_near3(forward, -1, 0, 0);
    const dReal *front = dBodyGetPosition(b->bodies[BODY_FRONT_WHEEL]);
    const dReal *rear = dBodyGetPosition(b->bodies[BODY_REAR_WHEEL]);
    EXPECT_LT(front[0], rear[0]);
    EXPECT_NEAR(front[2], 0, 1e-5);
    bike_destroy(b);
}

TEST_F(BikeWorld, SnapshotRoundTrip)
{
    bike *b = make();
    bike_rotate(b, 0, 1, 0, 0.7f);
    bike_translate(b, 5, 1, 2);
    b->gear = 4;
    b->engine_speed = 100;
    std::vector<float> first(BIKE_SNAPSHOT_FLOATS), second(BIKE_SNAPSHOT_FLOATS);
    bike_snapshot(b, first.data());
    int gear;
    // The gear is stored bit for bit in float slot 49 and read back with memcpy.
    memcpy(&gear, &first[49], sizeof gear);
    EXPECT_EQ(gear, 4);
    // Engine speed 100 is stored as 954.9296, which equals 100 × 30 / π.
    EXPECT_NEAR(first[50], 954.9296f, 1e-3f);

    bike_reset_pose(b);
    bike_restore_snapshot(b, first.data());
    // Gear and engine speed are set again by hand before the second snapshot, so the comparison
    // covers what the restore puts back.
    b->gear = 4;
    b->engine_speed = 100;
    bike_snapshot(b, second.data());
    for (int i = 0; i < BIKE_SNAPSHOT_FLOATS; ++i) EXPECT_NEAR(first[i], second[i], 1e-6f) << i;
    bike_destroy(b);
}

// A touched remote bike: simulated 96 ticks, kinematic from weight 0.25, weight 0 after 32 more.
TEST_F(BikeWorld, FadeAfterTouch)
{
    bike *b = make();
    bike_disable_bodies(b);
    EXPECT_EQ(b->simulated_weight, 0);
    EXPECT_FALSE(dBodyIsEnabled(b->bodies[BODY_FRAME]));
    bike_toggle_bodies(b);
    EXPECT_EQ(b->simulated_weight, 1);
    // The touch itself counts as the first simulated tick, so 95 more make 96.
    int simulated = 1;   // the touching tick itself
    for (int tick = 0; tick < 95; ++tick) {
        dBodyAddForce(b->bodies[BODY_FRAME], 1, 0, 0);
        bike_fade_bodies(b);
        simulated += dBodyIsEnabled(b->bodies[BODY_RIDER]) ? 1 : 0;
    }
    EXPECT_EQ(simulated, 96);
    // The 97th tick turns the bike kinematic at weight 0.25, with its frame disabled.
    bike_fade_bodies(b);
    EXPECT_FLOAT_EQ(b->simulated_weight, 0.25f);
    EXPECT_FALSE(dBodyIsEnabled(b->bodies[BODY_FRAME]));
    bike_toggle_bodies(b);   // below 0.25 but not 0: stays kinematic at 0.25
    EXPECT_FLOAT_EQ(b->simulated_weight, 0.25f);
    for (int tick = 0; tick < 32; ++tick) bike_fade_bodies(b);
    EXPECT_EQ(b->simulated_weight, 0);
    // After fading to 0 the force added on every tick is no longer on the frame.
    expect_near3(dBodyGetForce(b->bodies[BODY_FRAME]), 0, 0, 0);
    bike_enable_bodies(b);
    EXPECT_EQ(b->simulated_weight, 1);
    EXPECT_TRUE(dBodyIsEnabled(b->bodies[BODY_SWINGARM]));
    bike_destroy(b);
}

// A rider detached (a crash) while the bike moves and turns, then joined again, stays at its
// rest offset.
TEST_F(BikeWorld, RiderReattachKeepsRestOffset)
{
    bike *b = make();
    // Detaching the joint stands for a crash; the bike is then turned and moved, and the rider is
    // left at the origin.
    dJointAttach(b->joints[JOINT_RIDER], nullptr, nullptr);
    bike_rotate(b, 0.3f, 1, 0.2f, 1.1f);
    bike_translate(b, 40, 3, -20);
    dBodySetPosition(b->bodies[BODY_RIDER], 0, 0, 0);
    bike_rider_reattach(b);
    // 128 steps of 1 / 128 s, one second of simulation.
    for (int step = 0; step < 128; ++step) dWorldStep(physics_world, 1.0 / 128);
    dVector3 local;
    const dReal *p = dBodyGetPosition(b->bodies[BODY_RIDER]);
    dBodyGetPosRelPoint(b->bodies[BODY_FRAME], p[0], p[1], p[2], local);
    // The offset is the difference of the rest positions of rider (0, 4.5, 4.12) and frame (0,
    // 1.98, 3.6).
    expect_near3(local, 0, 4.5f - 1.98f, 4.12f - 3.6f, 1e-3);
    bike_destroy(b);
}

TEST_F(BikeWorld, WheelMassIsHubAndTyre)
{
    dBodyID body = dBodyCreate(physics_world);
    wheel_mass_build(body, &info.front_wheel);
    dMass m;
    dBodyGetMass(body, &m);
    // I[0], I[5] and I[10] are the x, y and z diagonal entries of the inertia.
    EXPECT_NEAR(m.mass, 0.5625, 1e-6);
    // A ring about x: the two other axes share their inertia.
    EXPECT_NEAR(m.I[5], m.I[10], 1e-6);
    EXPECT_GT(m.I[0], m.I[5]);
    dBodyDestroy(body);
}

TEST_F(BikeWorld, UnknownModelsFallBack)
{
    struct Case { const char *asked, *used; const char *line; };
    // An exact name is used as asked, unknown names fall back, a name in other capitals counts as
    // unknown, and the log line keeps only the first 20 characters of a long name.
    const Case cases[] = {
        {"450sxf(2018)", "450sxf(2018)", nullptr},
        {"xx125", "cr125", "bike info for 'xx125' not found using 'cr125' instead"},
        {"450SXF(2018)", "kx250f(2018)", "bike info for '450SXF(2018)' not found using 'kx250f(2018)' instead"},
        {"a-very-long-model-name-indeed", "kx250f(2018)",
         "bike info for 'a-very-long-model-na' not found using 'kx250f(2018)' instead"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked);
        console_clear();
        bike *b = bike_create(c.asked, 0, {.number_text = "1"});
        EXPECT_STREQ(b->info.name, c.used);
        bool found = false;
        for (int i = 0; i < 60; ++i)
            if (console_last_line(i).rfind("bike info for", 0) == 0) {
                found = true;
                if (c.line) { EXPECT_EQ(console_last_line(i), c.line); }
            }
        EXPECT_EQ(found, c.line != nullptr);
        bike_destroy(b);
    }
}

TEST_F(BikeWorld, FirstCatalogueModelWeighsItsParts)
{
    bike *b = bike_create("450sxf(2018)", 0, {.number_text = "1"});
    // The same mass make() gives in the creation test.
    EXPECT_NEAR(b->total_mass, 13.95875f, 1e-4f);
    bike_destroy(b);
}

// Every part of the bike gets one sphere; the frame's is the case's.
static shape_sphere g_frame_sphere;
static shape *one_sphere_shape(const char *name)
{
    ++fake_bike_resources::shapes();
    // The sphere array lies right after the shape in the same block.
    shape *s = (shape *)mem_alloc(sizeof(shape) + sizeof(shape_sphere));
    memset(s, 0, sizeof *s);
    s->name = name;
    s->sphere_count = 1;
    s->spheres = (shape_sphere *)(s + 1);
    const shape_sphere part = {{0, 0.5f, 0}, 0.3f, 0.6f, 20000, 400};
    // A part whose name contains "frame" gets the case's sphere; every other part gets the small
    // sphere above.
    s->spheres[0] = strstr(name, "frame") ? g_frame_sphere : part;
    return s;
}

// A part's sphere farther out or larger than a bike's part (a home frame shape with a 16 ft
// sphere 1000 ft below the frame turned the bike over at the gate) is refused with its line in
// the log: the bike is made without that shape, as when it does not read.
TEST_F(BikeWorld, PartShapesBeyondABikesSizeAreRefused)
{
    // The fake loaders throughout, except the shape loader, which is one_sphere_shape.
    static const bike_resource_loaders loaders = {
        fake_bike_resources::texture, fake_bike_resources::info_text, fake_bike_resources::plate,
        fake_bike_resources::plate_delete, one_sphere_shape, fake_bike_resources::shape_free};
    bike_resources_set(&loaders);
    struct Case { const char *what; shape_sphere sphere; bool kept; };
    // A centre at 6 with radius 3 passes; a centre 7 out or a radius of 3.5 does not.
    const Case cases[] = {
        {"the frame's own", {{0.5f, 2.2f, -1.0f}, 0.35f, 0.6f, 20000, 400}, true},
        {"at the bound", {{-6, 6, 6}, 3, 0.6f, 20000, 400}, true},
        {"16 ft, 1000 ft below", {{0, -1000, 0}, 16, 0.6f, 20000, 400}, false},
        {"7 ft out", {{0, 0, 7}, 0.3f, 0.6f, 20000, 400}, false},
        {"larger than a part", {{0, 0, 0}, 3.5f, 0.6f, 20000, 400}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_frame_sphere = c.sphere;
        bike *b = make();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->handles.frame_shape != nullptr, c.kept);
        EXPECT_NE(b->handles.rider_shape, nullptr);
        // Seven shapes when kept; six when the frame's is refused, since the refused shape is
        // freed at once.
        EXPECT_EQ(fake_bike_resources::shapes(), c.kept ? 7 : 6);   // a refused one is freed at once
        bike_destroy(b);
        EXPECT_EQ(fake_bike_resources::shapes(), 0);
    }
}
