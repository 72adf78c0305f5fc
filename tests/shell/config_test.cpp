/*
 * Tests reading and writing the settings file. Each case writes text into the config file of a
 * home folder from settings_fresh_home, runs config_read, then checks the key bindings, choices,
 * sliders, text fields and globals it set. The fixture points the video mode list at a fixed
 * table, and every case resets config and setup first, since all of them share global state.
 * Further tests cover overlong lines and a round trip whose second save matches the first byte for
 * byte. They also check that a save which cannot finish leaves the old file as it was.
 */
#include <gtest/gtest.h>
#include "data/console.h"
#include "platform/display.h"
#include "settings_home.h"
#include "shell/config.h"
#include "shell/setup.h"
#include "shell/video_modes.h"
#include "platform/worker_pool.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

// Two modes, then an all-zero entry; the video_mode=1024x768 case expects choice 3 from what
// video_modes_build makes of this table.
static const display_mode fake_modes[] = {{1920, 1080, 32}, {1024, 768, 32}, {0, 0, 0}};
// Handed to video_modes_set_source so video_modes_build reads this table instead of asking the
// display.
static const display_mode *fake_source(void) { return fake_modes; }

class ConfigFile : public ::testing::Test {
protected:
    std::string home;
    void SetUp() override
    {
        // The home comes first so every config_read and config_write in the test uses this
        // folder's config file.
        home = settings_fresh_home("config");
        // The fake source is set and the mode list built before config_init and setup_init reset
        // the settings to their defaults.
        video_modes_set_source(fake_source);
        video_modes_build();
        config_init();
        setup_init();
    }
    void TearDown() override
    {
        // The source goes back to null so later tests do not build their modes from the fake
        // table.
        video_modes_free();
        video_modes_set_source(nullptr);
    }
    void read_text(const std::string &text)
    {
        // Each call replaces the whole file, so only this text is read.
        fixture_write_file(home + "config", text);
        config_read();
    }
    // Text of the item a config choice currently holds.
    static const char *choice(int i) { return choice_item_text(&config_choices[i]); }
    // A refused axis range: the binding still holds the key it had and no axis, and the newest
    // console line names both the setting and the reason.
    static void expect_kept(int binding, const char *key, const char *setting)
    {
        const key_binding &b = key_bindings[binding];
        EXPECT_EQ(b.axis_name, nullptr);
        EXPECT_STREQ(b.key_name, key);
        // write_index is the slot to be written next, so one back, modulo CONSOLE_LINES, is the
        // newest line.
        const char *last = g_console.lines[(g_console.write_index + CONSOLE_LINES - 1) % CONSOLE_LINES];
        EXPECT_NE(strstr(last, setting), nullptr) << last;
        EXPECT_NE(strstr(last, "Bad axis range"), nullptr) << last;
    }
};

TEST_F(ConfigFile, LinesAndValues)
{
    struct Case {
        const char *text;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"throttle_key=x\n", [] { EXPECT_STREQ(key_bindings[BIND_THROTTLE].key_name, "x"); }},
        {"throttle_key=(k)x\n", [] { EXPECT_STREQ(key_bindings[BIND_THROTTLE].key_name, "x"); }},
        {"throttle_key= \t (k)x\n", [] {
             EXPECT_STREQ(key_bindings[BIND_THROTTLE].key_name, "x");
             EXPECT_EQ(key_bindings[BIND_THROTTLE].axis_name, nullptr);
         }},
        {"front_brake_key=(-1,1)joy0-y\n", [] {
             const key_binding &b = key_bindings[BIND_FRONT_BRAKE];
             EXPECT_EQ(b.key_name, nullptr);
             EXPECT_STREQ(b.axis_name, "joy0-y");
             EXPECT_EQ(b.axis_min, -1.0f);
             EXPECT_EQ(b.axis_max, 1.0f);
         }},
        {"left_key=(x\n", [] { EXPECT_STREQ(key_bindings[BIND_LEFT].key_name, "(x"); }},
        // A range that is not finite is refused: the binding keeps its default, or what an
        // earlier line gave it, and the console says why.
        {"left_key=(nan,nan)cursor.axis[0]\n", [] { expect_kept(BIND_LEFT, "left", "left_key"); }},
        {"left_key=(0,inf)joy0-x\n", [] { expect_kept(BIND_LEFT, "left", "left_key"); }},
        {"left_key=(-1e39,1)joy0-x\n", [] { expect_kept(BIND_LEFT, "left", "left_key"); }},
        {"throttle_key=q\nthrottle_key=(1e40,nan)axis\n", [] { expect_kept(BIND_THROTTLE, "q", "throttle_key"); }},
        {"skill=Expert\r\r\n", [] { EXPECT_STREQ(choice(CONFIG_SKILL), "Expert"); }},
        {"skill=expert\n", [] { EXPECT_STREQ(choice(CONFIG_SKILL), "Novice"); }},
        {"laps=1000\n", [] { EXPECT_EQ(config_sliders[CONFIG_LAPS].value, 50); }},
        {"laps=lots\n", [] { EXPECT_EQ(config_sliders[CONFIG_LAPS].value, 5); }},
        {"first_person_height=0.3\n",   // no snapping to the step
         [] { EXPECT_EQ(config_sliders[CONFIG_FIRST_PERSON_HEIGHT].value, (double)0.3f); }},
        {"map_scale=20\n", [] { EXPECT_EQ(g_config.map_scale, 8.0f); }},
        {"map_scale=0\n", [] { EXPECT_EQ(g_config.map_scale, 0.125f); }},
        {"use_fbo=No\n", [] { EXPECT_STREQ(choice(CONFIG_RENDER_TEXTURE), "Hardware/Copy"); }},
        {"use_fbo=No\nrender_texture=Shaders/Direct\n",
         [] { EXPECT_STREQ(choice(CONFIG_RENDER_TEXTURE), "Shaders/Direct"); }},
        {"slot05=Robot (2 stroke)\n", [] {
             // The name counts from 0 while the label counts gates from 1: slot05 is labelled Gate
             // 6.
             EXPECT_EQ(config_slots[5].current, 3);
             EXPECT_STREQ(config_slots[5].label, "Gate 6");
         }},
        {"xres=800\n yres=700\nyres\nXRES=1\n", [] {
             // Only the first line takes effect: the leading space, the line with no '=' and the
             // upper-case name leave yres at its 480 default.
             EXPECT_EQ(xres, 800);
             EXPECT_EQ(yres, 480);
         }},
        {"xres=wide\n", [] { EXPECT_EQ(xres, 640); }},
        {"name=a=b\n", [] { EXPECT_STREQ(setup_name.buffer, "a=b"); }},
        {"message_lines=5000\n", [] { EXPECT_EQ(message_lines, MESSAGE_LINES_MAX); }},
        // Whole numbers are read wide and brought into their setting's range: none wraps round.
        {"demo_backups=99999999999\n", [] { EXPECT_EQ(g_config.demo_backups, 100); }},
        {"demo_backups=-3\n", [] { EXPECT_EQ(g_config.demo_backups, 0); }},
        {"race_threads=4294967298\n", [] { EXPECT_EQ(g_config.race_threads, WORKER_POOL_MAX); }},
        {"billboard_optimize_lookahead=-99999999999999999999\n",
         [] { EXPECT_EQ(g_config.billboard_optimize_lookahead, 0); }},
        {"xres=99999999999\n", [] { EXPECT_EQ(xres, 1000000); }},
        {"draw_fps=99999999999\ndraw_time=-99999999999\n", [] {
             EXPECT_EQ(g_config.draw_fps, INT_MAX);
             EXPECT_EQ(g_config.draw_time, INT_MIN);
         }},
        {"video_mode=1024x768\n", [] { EXPECT_EQ(video_mode_choice.current, 3); }},
        {"track=dunes\nground_texture_distance=3\n", [] { EXPECT_STREQ(g_config.track, "dunes"); }},
        {"server_name_hist03=host.example\n",
         [] { EXPECT_STREQ(server_name_history[3], "host.example"); }},
    };
    // Every case starts from the defaults and an empty console, so expect_kept sees only this
    // case's message.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        config_init();
        setup_init();
        console_clear();
        read_text(c.text);
        c.check();
    }
}

TEST_F(ConfigFile, LengthLimits)
{
    std::string long_server(200, 's');
    std::string long_hist(127, 'h');
    // Lines longer than 1023 characters are read whole: a setting hidden in one's tail stays
    // part of its value, and the lines after it are read as before.
    std::string long_line = "name=" + std::string(1018, 'n') + "xres=999\n";
    std::string longer_line = "server_name=" + std::string(70000, 's') + "fov=33\n";
    read_text("server_name=" + long_server + "\nserver_name_hist00=" + long_hist + "\n" + long_line + longer_line +
              "yres=600");
    // The 200-character server name is cut to 127 characters, and the name is cut to 63.
    EXPECT_EQ(strlen(config_server_name.buffer), 127u);
    // A 127-character history entry does not fit, and the entry stays empty instead of being cut.
    EXPECT_STREQ(server_name_history[0], "");
    EXPECT_EQ(strlen(setup_name.buffer), 63u);
    // xres=999 sat in the name line's tail, so it became part of the name and xres keeps 640;
    // fov=33 likewise stays in the 70000-character server name.
    EXPECT_EQ(xres, 640);
    EXPECT_NE(setting_fov(), 33.0f);
    EXPECT_EQ(yres, 600) << "the line after, without a newline at the end";
}

// A binding with a long axis name is written longer than it was read ("(0,1)" becomes
// "(0.000000,1.000000)"): it reads back as it was written, and nothing in it becomes a setting.
TEST_F(ConfigFile, LongBindingsReadBackAsWritten)
{
    // 1023 characters up to "fov=33": where a reader of 1024 at a time would cut the line.
    const std::string name = std::string(1023 - 18, 'a') + "fov=33";
    // The 18 characters of "throttle_key=(0,1)" put the end of "fov=33" at character 1023 of the
    // line.
    read_text("throttle_key=(0,1)" + name + "\n");
    ASSERT_NE(key_bindings[BIND_THROTTLE].axis_name, nullptr);
    EXPECT_EQ(std::string(key_bindings[BIND_THROTTLE].axis_name), name);
    EXPECT_NE(setting_fov(), 33.0f);
    config_write();
    const std::string written = fixture_read_file(home + "config");
    // The range is written with six decimals, which makes the line longer than the one read.
    EXPECT_NE(written.find("throttle_key=(0.000000,1.000000)" + name + "\n"), std::string::npos);
    // The bindings go back to their defaults, so the check below sees only what the written file
    // restores.
    key_bindings_reset();
    read_text(written);
    ASSERT_NE(key_bindings[BIND_THROTTLE].axis_name, nullptr);
    EXPECT_EQ(std::string(key_bindings[BIND_THROTTLE].axis_name), name);
    EXPECT_NE(setting_fov(), 33.0f);
}

TEST_F(ConfigFile, MissingFileKeepsDefaults)
{
    config_read();
    EXPECT_EQ(xres, 640);
    EXPECT_STREQ(g_config.track, "rabbithill");
    EXPECT_STREQ(key_bindings[BIND_DAB].key_name, "right ctrl");
}

TEST_F(ConfigFile, WriteReadRoundTrip)
{
    // One value of each kind: integer, string and float globals, choices, sliders, slots, text
    // fields, history, video mode, an axis binding, setup values and an emptied binding.
    xres = 1024;
    g_config.draw_fps = 1;
    g_config.track = "dunes";
    g_config.map_scale = 2.5f;
    message_lines = 9;
    config_choices[CONFIG_SKILL].current = 2;
    config_choices[CONFIG_RENDER_TEXTURE].current = 4;
    config_sliders[CONFIG_FOV].value = 95;
    config_slots[39].current = 4;
    widget_text_set(&config_server_name, "race.example:19800");
    strcpy(server_name_history[15], "old.example");
    video_mode_choice.current = 2;
    binding_parse(&key_bindings[BIND_STEP], "(-1,0.5)joy0-x");
    key_bindings[BIND_SKIP].key_name = nullptr;   // neither key nor axis: not written
    setup_sliders[SETUP_FORK_PRELOAD].value = 70;
    setup_choices[SETUP_STOP_WHEELIES].current = 2;
    widget_text_set(&setup_name, "Sam Berm");
    setup_set("rider_texture", "red");

    config_write();
    std::string first = fixture_read_file(home + "config");
    // The save goes through config.tmp, which must be gone once it succeeds.
    EXPECT_FALSE(fixture_file_exists(home + "config.tmp"));
    EXPECT_NE(first.find("step_key=(-1.000000,0.500000)joy0-x\n"), std::string::npos);
    EXPECT_EQ(first.find("skip_key="), std::string::npos);
    // Settings read only for old files, ground_texture_distance and use_fbo, are never written
    // back.
    EXPECT_EQ(first.find("ground_texture_distance"), std::string::npos);
    EXPECT_EQ(first.find("use_fbo"), std::string::npos);
    // The file starts with the resolution, and yres keeps its default of 480.
    EXPECT_EQ(first.rfind("xres=1024\nyres=480\n", 0), 0u);

    config_init();
    setup_init();
    config_read();
    EXPECT_EQ(xres, 1024);
    EXPECT_STREQ(g_config.track, "dunes");
    EXPECT_EQ(g_config.map_scale, 2.5f);
    EXPECT_EQ(message_lines, 9);
    EXPECT_STREQ(choice(CONFIG_RENDER_TEXTURE), "Shaders/Direct");
    EXPECT_EQ(config_slots[39].current, 4);
    EXPECT_STREQ(server_name_history[15], "old.example");
    EXPECT_EQ(video_mode_choice.current, 2);
    // skip_key was left out of the file, so reading it back leaves the default binding in place.
    EXPECT_STREQ(key_bindings[BIND_SKIP].key_name, "/");   // the default came back
    EXPECT_EQ(setup_sliders[SETUP_FORK_PRELOAD].value, 70);
    EXPECT_STREQ(setup_name.buffer, "Sam Berm");
    EXPECT_STREQ(setup_wanted_graphics[SETUP_RIDER_GEAR], "red");

    // The emptied binding is set again, so this state matches the one that gave the first file.
    key_bindings[BIND_SKIP].key_name = nullptr;
    config_write();
    EXPECT_EQ(fixture_read_file(home + "config"), first);
}

// Stands in for rename: it moves nothing and fails with EIO.
static int failing_rename(const char *, const char *)
{
    errno = EIO;
    return -1;
}

// The settings file survives a save that cannot finish: a failed rename, or a temporary name
// the home folder cannot take while the data folder could.
TEST_F(ConfigFile, FailedSaveKeepsTheOldFile)
{
    // The data folder named by RL_HOME, which could take a temporary file where the home cannot.
    const std::string data = std::string(getenv("RL_HOME")) + "/";
    fixture_write_file(data + ".keep", "");
    fixture_write_file(home + "config", "xres=800\n");
    xres = 1024;

    // Swapped in for one save, then rename is put back before any check can fail.
    file_rename = failing_rename;
    config_write();
    file_rename = rename;
    EXPECT_EQ(fixture_read_file(home + "config"), "xres=800\n");
    EXPECT_FALSE(fixture_file_exists(home + "config.tmp"));

    struct Case { const char *what; bool needs_permissions; std::function<void()> block, unblock; };
    const std::string temp = home + "config.tmp";
    const Case cases[] = {
        {"a folder named config.tmp", false, [&] { mkdir(temp.c_str(), 0777); }, [&] { rmdir(temp.c_str()); }},
        // Root opens a read-only file anyway.
        {"a stale read-only config.tmp", true,
         [&] { fixture_write_file(temp, "stale"); chmod(temp.c_str(), 0444); }, [&] { remove(temp.c_str()); }},
    };
    for (const Case &c : cases) {
        // Root opens a read-only file anyway, so that case blocks nothing when run as root.
        if (c.needs_permissions && geteuid() == 0) continue;
        SCOPED_TRACE(c.what);
        c.block();
        config_write();
        c.unblock();
        EXPECT_EQ(fixture_read_file(home + "config"), "xres=800\n");
        // A blocked save does not fall back to writing in the data folder.
        EXPECT_FALSE(fixture_file_exists(data + "config.tmp"));
        EXPECT_FALSE(fixture_file_exists(data + "config"));
    }

    // With every block removed, the pending xres=1024 replaces the old file.
    config_write();   // unblocked, the save goes through
    EXPECT_EQ(fixture_read_file(home + "config").rfind("xres=1024\n", 0), 0u);
}
