/*
 * Checks how setup keys given as text become bike-setup widgets and how those widgets become the
 * values the bike takes. setup_fresh resets the widgets and installs a four-entry test catalogue,
 * so bike lookups do not depend on the built-in one; checks read widget state back through slider
 * and setup_choices. setup_set returns 1 for a key it knows, even with a bad value, and 0
 * otherwise, while stability presets set several sliders at once which later keys can overwrite.
 * The last tests convert widgets to bike units and check when applying is refused and when that
 * refusal is reported.
 */
#include <gtest/gtest.h>
#include "data/console.h"
#include "shell/setup.h"
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

static double slider(int i) { return setup_sliders[i].value; }

// Designations as the catalogue lists them, whatever the catalogue built into this program holds.
static const char *const test_models[] = {"450sxf(2018)", "yz250f(2017)", "crf450(2017)", "yz250f(2008)"};

static void setup_fresh(void)
{
    setup_init();
    setup_bike.items = test_models;
    setup_bike.item_count = 4;
    // yz250f(2017) is selected so a failed lookup shows as that entry staying selected.
    setup_select_bike("yz250f(2017)");
}

TEST(SetupKeys, ParsingTable)
{
    struct Case {
        const char *key, *value;
        int         result;
        std::function<void()> check;
    };
    static const std::string long_name(70, 'n');
    // A bare "yz250f" picks the later yz250f(2008) and an unknown bike keeps the selection; name
    // is cut to 63 characters and number to 3; roll limit 500 is held at 180 and dab speed 1
    // raised to 5; choice texts match in any case, but key names do not, so "Stability" returns 0
    // and stability stays 100; "steady" is taken as a stability value.
    const Case cases[] = {
        {"bike", "yz250f", 1, [] { EXPECT_STREQ(choice_item_text(&setup_bike), "yz250f(2008)"); }},
        {"bike", "crf450(2017)", 1, [] { EXPECT_STREQ(choice_item_text(&setup_bike), "crf450(2017)"); }},
        {"bike", "moped", 1, [] { EXPECT_STREQ(choice_item_text(&setup_bike), "yz250f(2017)"); }},
        {"name", long_name.c_str(), 1, [] { EXPECT_EQ(strlen(setup_name.buffer), 63u); }},
        {"number", "1234", 1, [] { EXPECT_STREQ(setup_number.buffer, "123"); }},
        {"wheel_texture", "gold", 1, [] { EXPECT_STREQ(setup_wanted_graphics[SETUP_WHEELS], "gold"); }},
        {"roll_limit_angle", "500", 1, [] { EXPECT_EQ(slider(SETUP_ROLL_LIMIT_ANGLE), 180); }},
        {"max_dab_speed", "1", 1, [] { EXPECT_EQ(slider(SETUP_MAX_DAB_SPEED), 5); }},
        {"rider_mass_distribution", "0.41", 1,
         [] { EXPECT_EQ(slider(SETUP_RIDER_MASS_DISTRIBUTION), (double)0.41f); }},
        {"brake_torque", "soft", 1, [] { EXPECT_EQ(slider(SETUP_BRAKE_TORQUE), 500); }},
        {"stop_wheelies", "Front Only", 1, [] { EXPECT_EQ(setup_choices[SETUP_STOP_WHEELIES].current, 2); }},
        {"front_brake", "antilock", 1, [] { EXPECT_EQ(setup_choices[SETUP_FRONT_BRAKE].current, 1); }},
        {"rear_brake", "Antilock", 1, [] { EXPECT_EQ(setup_choices[SETUP_REAR_BRAKE].current, 1); }},
        {"stability", "50", 1, [] { EXPECT_EQ(slider(SETUP_RESTRICTED_LOCK), 7.5); }},
        {"stability", "steady", 1, [] { EXPECT_EQ(slider(SETUP_RESTRICTED_LOCK), 1); }},
        {"Stability", "0", 0, [] { EXPECT_EQ(slider(SETUP_STABILITY), 100); }},
        {"xres", "800", 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        setup_fresh();
        EXPECT_EQ(setup_set(c.key, c.value), c.result);
        if (c.check) c.check();
    }
}

TEST(SetupKeys, StabilityPresets)
{
    struct Case { int stability, anchor; double restricted_lock, roll_damping, direct_steering; };
    // setup_set_defaults returns the anchor it used; values past the ends act as the ends, 130
    // like 100 and -5 like 0.
    const Case cases[] = {
        {50, 2, 7.5, 65, 1},
        {100, 4, 1, 80, 0.125},
        {130, 4, 1, 80, 0.125},
        {-5, 0, 45, 40, 1},
        {70, 3, 3.75, 72.5, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stability);
        setup_init();
        EXPECT_EQ(setup_set_defaults(c.stability), c.anchor);
        EXPECT_DOUBLE_EQ(slider(SETUP_RESTRICTED_LOCK), c.restricted_lock);
        EXPECT_DOUBLE_EQ(slider(SETUP_ROLL_DAMPING), c.roll_damping);
        EXPECT_DOUBLE_EQ(slider(SETUP_DIRECT_STEERING), c.direct_steering);
    }
}

TEST(SetupKeys, LaterAdvancedKeysOverrideThePreset)
{
    setup_init();
    // Stability 0 sets its preset first; leveling then overrides one slider while the preset's
    // roll limit, landing falloff and restricted lock stay.
    setup_set("stability", "0");
    setup_set("leveling", "55");
    EXPECT_EQ(slider(SETUP_LEVELING), 55);
    EXPECT_EQ(slider(SETUP_ROLL_LIMIT_ANGLE), 90);
    EXPECT_EQ(slider(SETUP_LAND_DAMPING_FALLOFF), 0);
    EXPECT_EQ(slider(SETUP_RESTRICTED_LOCK), 45);
}

// The widgets as the bike takes them: angles in radians, the dab speed in ft/s, the wheelie
// item as the bike's mode, damping as factors and offsets, the rest as shares.
TEST(SetupValues, WidgetsInTheBikesUnits)
{
    setup_init();
    // Choice item 1 of stop_wheelies becomes mode 3 with arcade set; an item past the list, 7,
    // gives 0.
    setup_choices[SETUP_STOP_WHEELIES].current = 1;
    setup_sliders[SETUP_FORK_COMPRESSION].value = 100;
    setup_sliders[SETUP_SHOCK_SLOW_REBOUND].value = 0;
    const setup_values v = setup_values_now();
    EXPECT_FLOAT_EQ(v.leveling, 20);
    EXPECT_FLOAT_EQ(v.roll_limit_angle_rad, (float)(45 * M_PI / 180));
    EXPECT_FLOAT_EQ(v.restricted_lock_rad, (float)(M_PI / 180));
    EXPECT_FLOAT_EQ(v.max_dab_speed_fps, 88.0f);
    EXPECT_EQ(v.stop_wheelies, 3);
    EXPECT_EQ(v.arcade, 1);
    EXPECT_FLOAT_EQ(v.fork_compression, 4.0f);        // 100 gives the top of 0.25..4
    EXPECT_FLOAT_EQ(v.fork_slow_compression, 0.0f);   // 50 gives no offset
    EXPECT_FLOAT_EQ(v.fork_rebound, 1.0f);
    EXPECT_FLOAT_EQ(v.fork_oil_level, 0.5f);
    // A slow-rebound slider of 0 gives -1, the bottom of the offset range, just as 50 gives 0.
    EXPECT_FLOAT_EQ(v.shock_slow_rebound, -1.0f);
    EXPECT_FLOAT_EQ(v.rider_forward_spring, 0.5f);
    setup_choices[SETUP_STOP_WHEELIES].current = 7;   // no such item: no wheelie control
    EXPECT_EQ(setup_values_now().stop_wheelies, 0);
}

TEST(SetupValues, RefusesWhileMovingAndComplainsOnlyWhenRushed)
{
    setup_init();
    console_clear();
    // A speed of exactly 0.125 still applies, and NaN is not refused.
    EXPECT_EQ(setup_may_apply(0.125f, 90), 1);   // exactly the limit still applies
    EXPECT_EQ(setup_may_apply(NAN, 90), 1);
    struct Step { double now; int message; };
    // Every step is refused at 0.2; the message comes only when a refusal follows the previous one
    // closely: 3 s and 9.5 s after do, 11 s and 36 s after do not, and the first refusal at 100
    // has none before it.
    const Step steps[] = {{100, 0}, {103, 1}, {114, 0}, {150, 0}, {159.5, 1}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.now);
        int before = g_console.write_index;
        EXPECT_EQ(setup_may_apply(0.2f, s.now), 0);
        EXPECT_EQ(g_console.write_index != before, s.message != 0);
    }
    // The newest console line sits just before write_index, wrapping round the ring of
    // CONSOLE_LINES.
    EXPECT_STREQ(g_console.lines[(g_console.write_index + CONSOLE_LINES - 1) % CONSOLE_LINES],
                 "Settings not applied.  Mechanic can't keep up error.");
}
