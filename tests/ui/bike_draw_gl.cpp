// The player's bike on the practice track's start line, drawn by bike_draw alone into real frames
// from beside it, in each rider view, crashed and not, with the game's own models and the
// reflective pass: each frame against its reference picture, and the views against each other
// where the models they leave out must show. Then the whole scene, with the player alone and with
// a field on the start line: the riders and the ground drawn round them both show.
#include <gtest/gtest.h>
#include "fixtures/fixtures.h"
#include "bike/bike.h"
#include "bike/bike_record.h"
#include "data/paths.h"
#include "graphics/font.h"
#include "graphics/glcaps.h"
#include "graphics/shader.h"
#include "graphics/texture.h"
#include "platform/display.h"
#include "platform/game_constants.h"
#include "racing/race.h"
#include "shell/config.h"
#include "shell/globals.h"
#include "shell/main/program_ops.h"
#include "shell/setup.h"
#include "shell/run_records.h"
#include "terrain/lighting.h"
#include "shell/track_list.h"
#include "ui/bike_draw.h"
#include "ui/ui.h"
#include "ui/scene.h"
#include "reference_picture.h"
#include <GL/gl.h>
#include <ode/ode.h>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

const int W = 320, H = 240;

// The bike and track a race here is made with, chosen again before every reset: the menu and
// settings tests of this program set the configuration and the bike set-up up afresh, which
// would bring the default track and bike to the next reset.
bool race_choices(void)
{
    setup_select_bike("yz250f(2017)");
    setup_set_defaults(setup_stability());
    return track_choice_select("ridgeback-practice");
}

// The game's start-up, cut to what drawing a bike needs, once, and a race on the start line of
// the player (slot 0) and riders - 1 robots, started again when the field asked for differs.
bike *race_field(int riders)
{
    static bool tried, ready;
    static int field;
    static display *d;
    if (tried) {
        if (!ready) return nullptr;
        kubl_gl_make_current(d);   // another file's tests may have drawn in a window of their own
        frame_width = W;           // and laid out frames of their own size
        frame_height = H;
        if (field == riders) return bike_slot_table[0];
        static int codes[RIDER_SLOTS];
        for (int s = 0; s < RIDER_SLOTS; ++s) codes[s] = s == 0 ? PARTICIPANT_PLAYER : s < riders ? PARTICIPANT_ROBOT : PARTICIPANT_EMPTY;
        if (!race_choices() || !reset_race(codes, {.laps = 3})) return nullptr;
        field = riders;
        return bike_slot_table[0];
    }
    tried = true;
    setenv("XDG_DATA_HOME", (fixture_temp_dir("bikedrawgl") + "xdg").c_str(), 1);
    setenv("RL_HOME", fixture_game_dir().c_str(), 1);
    search_folders_free();
    config_init();
    setup_init();
    graphics_preset_apply(0);
    track_lighting_set_default();
    graphics_settings graphics;
    settings_graphics(&graphics);
    render_options_derive(&graphics, &g_render);
    g_render.use_shader = 0;   // the fixed-function path: the same pixels on every driver
    d = kubl_gl_window_open("Rutline bikes", W, H, 0, 8, 16, 0, 0);
    if (!d || !kubl_gl_frame_begin(d)) return nullptr;
    gl_probe_extensions();
    glEnable(GL_CULL_FACE);
    growable_array_init(&camera_keyframes, 36);
    growable_array_init(&track_cameras, 36);
    dInitODE2(0);
    physics_world = dWorldCreate();
    dWorldSetGravity(physics_world, 0, -GRAVITY_FPS2, 0);
    contact_group = dJointGroupCreate(0);
    frame_width = W;
    frame_height = H;
    if (!scan_tracks()) return nullptr;
    ready = true;
    field = 0;
    return race_field(riders);
}

bike *race_bike(void)
{
    return race_field(1);
}

// The camera's rotation looking from eye at centre (columns: its right, up and back in the world).
void look_at(const float eye[3], const float centre[3], float rotation[9])
{
    float f[3] = {centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]};
    const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (float &c : f) c /= fl;
    float s[3] = {-f[2], 0, f[0]};   // f x up
    const float sl = std::sqrt(s[0] * s[0] + s[2] * s[2]);
    s[0] /= sl;
    s[2] /= sl;
    const float u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    const float m[9] = {s[0], u[0], -f[0], s[1], u[1], -f[1], s[2], u[2], -f[2]};
    for (int k = 0; k < 9; ++k) rotation[k] = m[k];
}

// bike_draw alone from `away` ft (11 unless given) to the bike's left, looking at a point 1.5 ft
// above its frame, under the track's light, on grey.
std::vector<unsigned char> draw(bike *b, int view, int crashed, float away = 11)
{
    const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]), *r = dBodyGetRotation(b->bodies[BODY_FRAME]);
    const float centre[3] = {(float)p[0], (float)p[1] + 1.5f, (float)p[2]};
    // The frame's x axis (its right) in the world, from the ODE rotation's first column.
    const float side[3] = {(float)r[0], (float)r[4], (float)r[8]};
    const float eye[3] = {centre[0] - away * side[0], centre[1] + 1, centre[2] - away * side[2]};
    // The models' level of detail is chosen by the distance from the view's camera, as every
    // view sets it before drawing.
    for (int k = 0; k < 3; ++k) listener[k] = eye[k];
    set_projection(W, H, 60);
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    {
        float r[9];
        look_at(eye, centre, r);
        const float m[16] = {r[0], r[1], r[2], 0, r[3], r[4], r[5], 0, r[6], r[7], r[8], 0, 0, 0, 0, 1};
        glMultMatrixf(m);
        glTranslatef(-eye[0], -eye[1], -eye[2]);
    }
    const lighting_record &l = track_lighting;
    const float sun[4] = {l.sun_vector[0], l.sun_vector[1], l.sun_vector[2], 0};
    const float ambient[4] = {l.ambient[0], l.ambient[1], l.ambient[2], 1};
    const float colour[4] = {l.sun_color[0], l.sun_color[1], l.sun_color[2], 1};
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, colour);
    // The rest of the lighting bike_draw takes from its caller as a new context has it, which is
    // what the reference pictures were drawn under: the whole scene, drawn in this window by the
    // tests below, leaves its sun's glint, a local viewer and its own ambient light behind.
    const float dim[4] = {0.2f, 0.2f, 0.2f, 1}, white[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, dim);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    const int was = b->crash_counter;
    b->crash_counter = crashed;
    bike_draw(b, view, eye);
    b->crash_counter = was;
    glLoadIdentity();
    return frame_read(W, H);
}

// Pixels (of W x H) that differ by more than 24 in a channel.
int changed(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b)
{
    int n = 0;
    for (std::size_t i = 0; i < a.size(); i += 3)
        n += std::abs(a[i] - b[i]) > 24 || std::abs(a[i + 1] - b[i + 1]) > 24 || std::abs(a[i + 2] - b[i + 2]) > 24;
    return n;
}

TEST(BikeDrawGl, ViewsAndCrashAgainstReferences)
{
    bike *b = race_bike();
    ASSERT_NE(b, nullptr) << "no window or no generated practice track";
    ASSERT_TRUE(b->handles.rider_body_model);
    const int reflections = g_render.reflections;
    struct Case { int view, crashed; const char *name; };
    const Case cases[] = {
        {RIDER_VIEW_OUTSIDE, 0, "bike_outside"},
        {RIDER_VIEW_HIDDEN, 0, "bike_hidden"},
        {RIDER_VIEW_HIDDEN, 1, "bike_hidden_crashed"},
        {RIDER_VIEW_FIRST_PERSON, 0, "bike_first_person"},
    };
    std::vector<unsigned char> frames[4];
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].name);
        frames[i] = draw(b, cases[i].view, cases[i].crashed);
        expect_reference_picture(frames[i], W, H, cases[i].name);
    }
    // The rider and helmet go in view 1; the rear comes back when crashed; view 2 draws a rider.
    EXPECT_GT(changed(frames[0], frames[1]), 400);
    EXPECT_GT(changed(frames[1], frames[2]), 200);
    EXPECT_GT(changed(frames[1], frames[3]), 200);
    // The reflective frame tubes add the sky's glint.
    g_render.reflections = 0;
    const std::vector<unsigned char> dull = draw(b, RIDER_VIEW_OUTSIDE, 0);
    g_render.reflections = reflections;
    EXPECT_GT(changed(frames[0], dull), 20);
}

// What bike_draw leaves for the scene's next step is the same whether its reflective pass ran
// (near: the frame's glint) or was left out (far: no variant drawn there reflects), on the fixed
// pipeline and with the shader programs, whose texture units it sets only when a group's maps
// differ from the last group's.
TEST(BikeDrawGl, LeavesTheSameStateNearAndFar)
{
    bike *b = race_bike();
    ASSERT_NE(b, nullptr) << "no window or no generated practice track";
    const bike_handles saved = b->handles;
    const bool shaders = gl_shader_capable() && gl_ext.glActiveTextureARB && shader_build_programs();
    for (int use_shader = 0; use_shader <= (shaders ? 1 : 0); ++use_shader) {
        g_render.use_shader = use_shader;
        // Maps on the wheels only: the rider after them must empty units 1 and 2 again. Then
        // maps on every part and no plates after them: the reflective frame is drawn last.
        const struct { bool plates; float away; } cases[] = {{true, 11}, {true, 90}, {false, 11}, {false, 90}};
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "shaders " << use_shader << ", plates " << c.plates << ", "
                                            << c.away << " ft");
            bike_handles &h = b->handles;
            h = saved;
            const unsigned normal = use_shader ? saved.bike_texture : 0;
            h.wheel_normal_map = normal;
            h.wheel_specular_map = use_shader ? saved.rider_body_texture : 0;
            if (!c.plates) {
                h.bike_normal_map = h.rider_body_normal_map = h.head_normal_map = normal;
                h.front_plate_model = h.side_plates_model = h.rider_plate_model = nullptr;
            }
            draw(b, RIDER_VIEW_OUTSIDE, 0, c.away);
            EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
            EXPECT_TRUE(glIsEnabled(GL_BLEND));
            GLint src = 0, dst = 0, unit = 0;
            glGetIntegerv(GL_BLEND_SRC, &src);
            glGetIntegerv(GL_BLEND_DST, &dst);
            EXPECT_EQ(src, GL_SRC_ALPHA);
            EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
            if (!gl_ext.glActiveTextureARB) continue;
            glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &unit);
            EXPECT_EQ(unit, GL_TEXTURE0_ARB);
            for (GLenum u : {GL_TEXTURE1_ARB, GL_TEXTURE2_ARB}) {
                gl_ext.glActiveTextureARB(u);
                EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "unit " << u - GL_TEXTURE0_ARB;
            }
            gl_ext.glActiveTextureARB(GL_TEXTURE0_ARB);
        }
    }
    b->handles = saved;
    shader_use(SHADER_FIXED);
    g_render.use_shader = 0;
}

// The fragments that pass the depth test while draw runs, or -1 without occlusion queries.
template <typename Draw> long samples_passed(Draw draw)
{
    typedef void (*gen_fn)(GLsizei, GLuint *);
    typedef void (*query_fn)(GLenum, GLuint);
    typedef void (*end_fn)(GLenum);
    typedef void (*result_fn)(GLuint, GLenum, GLuint *);
    static const auto gen = (gen_fn)kubl_gl_get_proc_address("glGenQueries");
    static const auto begin = (query_fn)kubl_gl_get_proc_address("glBeginQuery");
    static const auto end = (end_fn)kubl_gl_get_proc_address("glEndQuery");
    static const auto result = (result_fn)kubl_gl_get_proc_address("glGetQueryObjectuiv");
    if (!gen || !begin || !end || !result) return -1;
    static GLuint query;
    if (!query) gen(1, &query);
    begin(GL_SAMPLES_PASSED, query);
    draw();
    end(GL_SAMPLES_PASSED);
    GLuint n = 0;
    result(query, GL_QUERY_RESULT, &n);
    return (long)n;
}

// Composing the ground leaves face culling off, and so do the menus. A rider drawn after them
// shades as few fragments as one drawn with culling on (the models' back faces cost twice the
// fill otherwise), looks the same, and bike_draw hands the culling back as it found it.
TEST(BikeDrawGl, BackFacesAreCulledWhateverWasLeftOn)
{
    bike *b = race_bike();
    ASSERT_NE(b, nullptr) << "no window or no generated practice track";
    long shaded[2];
    std::vector<unsigned char> frames[2];
    for (int culled = 0; culled < 2; ++culled) {
        if (culled) glEnable(GL_CULL_FACE);
        else glDisable(GL_CULL_FACE);
        shaded[culled] = samples_passed([&] { frames[culled] = draw(b, RIDER_VIEW_OUTSIDE, 0, 5); });
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE), culled ? GL_TRUE : GL_FALSE);
    }
    glEnable(GL_CULL_FACE);
    if (shaded[0] < 0) GTEST_SKIP() << "no occlusion queries";
    EXPECT_GT(shaded[1], 2000);
    EXPECT_EQ(shaded[0], shaded[1]);
    EXPECT_EQ(changed(frames[0], frames[1]), 0);
}

// A part whose texture is opaque all over is drawn without blending or the alpha test, which
// only the rasteriser's time may tell: under the alpha test the scene draws riders with, the
// picture is the one every part blended gives, on the fixed pipeline and with the programs (the
// plates keep their blending, and the reflections still add), and the caller's alpha test
// comes back as it was.
TEST(BikeDrawGl, OpaquePartsLookAsBlended)
{
    bike *b = race_bike();
    ASSERT_NE(b, nullptr) << "no window or no generated practice track";
    const bike_handles &h = b->handles;
    const unsigned textures[] = {h.bike_texture, h.wheel_texture, h.rider_body_texture, h.head_texture,
                                 b->plate_texture};
    int opaque[5];
    for (int i = 0; i < 5; ++i) opaque[i] = texture_is_opaque(textures[i]);
    ASSERT_TRUE(opaque[0]) << "the bike's skin has transparent texels; nothing here would skip blending";
    EXPECT_FALSE(opaque[4]) << "a plate's edge is transparent";
    const bool shaders = gl_shader_capable() && gl_ext.glActiveTextureARB && shader_build_programs();
    glAlphaFunc(GL_GREATER, 0.75f);
    for (int use_shader = 0; use_shader <= (shaders ? 1 : 0); ++use_shader) {
        SCOPED_TRACE(testing::Message() << "shaders " << use_shader);
        g_render.use_shader = use_shader;
        glEnable(GL_ALPHA_TEST);
        const std::vector<unsigned char> solid = draw(b, RIDER_VIEW_OUTSIDE, 0, 5);
        EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
        for (unsigned t : textures) texture_opaque_note(t, 0);
        const std::vector<unsigned char> blended = draw(b, RIDER_VIEW_OUTSIDE, 0, 5);
        for (int i = 0; i < 5; ++i) texture_opaque_note(textures[i], opaque[i]);
        int differ = 0;
        for (std::size_t i = 0; i < solid.size(); ++i) differ += solid[i] != blended[i];
        EXPECT_EQ(differ, 0);
        glDisable(GL_ALPHA_TEST);
        draw(b, RIDER_VIEW_OUTSIDE, 0, 5);
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
    }
    glAlphaFunc(GL_ALWAYS, 0);
    shader_use(SHADER_FIXED);
    g_render.use_shader = 0;
}

std::vector<unsigned char> scene_frame(const float eye[3], const float rotation[9])
{
    for (int k = 0; k < 3; ++k) listener[k] = eye[k];
    scene_draw(eye, rotation, 60, NO_RIDER);
    return frame_read(W, H);
}

// The whole scene on the practice track from behind and above the bike: the rider shows over the
// ground, and the ground fills the view round him.
TEST(SceneDrawGl, TheRiderStandsOnTheGround)
{
    bike *b = race_bike();
    ASSERT_NE(b, nullptr) << "no window or no generated practice track";
    const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]), *r = dBodyGetRotation(b->bodies[BODY_FRAME]);
    // The bike faces its body's -z; its back in the world is the rotation's third column.
    const float back[3] = {(float)r[2], (float)r[6], (float)r[10]};
    const float centre[3] = {(float)p[0], (float)p[1], (float)p[2]};
    const float eye[3] = {centre[0] + 14 * back[0], centre[1] + 5, centre[2] + 14 * back[2]};
    float rotation[9];
    look_at(eye, centre, rotation);
    for (int i = 0; i < 8; ++i) scene_frame(eye, rotation);   // the ground composes its textures over the first frames
    const std::vector<unsigned char> with_rider = scene_frame(eye, rotation);
    bike_slot_table[0] = nullptr;
    const std::vector<unsigned char> ground_only = scene_frame(eye, rotation);
    bike_slot_table[0] = b;
    glClearColor(0.55f, 0.70f, 0.90f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const std::vector<unsigned char> cleared = frame_read(W, H);
    // The bike and rider fill a good part of the middle, over the ground, which fills the
    // lower half of the frame round them.
    EXPECT_GT(changed(with_rider, ground_only), W * H / 40);
    EXPECT_LT(changed(with_rider, ground_only), W * H / 3);
    std::vector<unsigned char> lower(ground_only.begin(), ground_only.begin() + W * H / 2 * 3);
    std::vector<unsigned char> lower_cleared(cleared.begin(), cleared.begin() + W * H / 2 * 3);
    EXPECT_GT(changed(lower, lower_cleared), W * H / 2 * 9 / 10);
    // A frame after the ground composed (culling left off) shades and shows what any other does.
    glDisable(GL_CULL_FACE);
    std::vector<unsigned char> after_compose;
    const long shaded = samples_passed([&] { after_compose = scene_frame(eye, rotation); });
    std::vector<unsigned char> again;
    const long shaded_again = samples_passed([&] { again = scene_frame(eye, rotation); });
    EXPECT_EQ(shaded, shaded_again);
    EXPECT_EQ(changed(after_compose, again), 0);
}

// A field of twelve on the start line seen from behind and above, handed to the rasteriser a few
// riders at a time: every one of them shows.
TEST(SceneDrawGl, EveryRiderOfAFieldShows)
{
    const int riders = 12;
    ASSERT_NE(race_field(riders), nullptr) << "no window or no generated practice track";
    float centre[3] = {0, 0, 0}, back[3] = {0, 0, 0};
    for (int s = 0; s < riders; ++s) {
        ASSERT_NE(bike_slot_table[s], nullptr);
        const dReal *p = dBodyGetPosition(bike_slot_table[s]->bodies[BODY_FRAME]);
        const dReal *r = dBodyGetRotation(bike_slot_table[s]->bodies[BODY_FRAME]);
        for (int k = 0; k < 3; ++k) {
            centre[k] += (float)p[k] / riders;
            back[k] += (float)r[4 * k + 2] / riders;
        }
    }
    const float eye[3] = {centre[0] + 30 * back[0], centre[1] + 25, centre[2] + 30 * back[2]};
    float rotation[9];
    look_at(eye, centre, rotation);
    for (int i = 0; i < 8; ++i) scene_frame(eye, rotation);
    const std::vector<unsigned char> all = scene_frame(eye, rotation);
    for (int s = 0; s < riders; ++s) {
        SCOPED_TRACE(s);
        bike *b = bike_slot_table[s];
        bike_slot_table[s] = nullptr;
        const std::vector<unsigned char> without = scene_frame(eye, rotation);
        bike_slot_table[s] = b;
        EXPECT_GT(changed(all, without), 40);
    }
}

}   // namespace
