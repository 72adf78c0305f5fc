// The command-line parser. Errors go to standard error and come back as exit code 1, before
// the window opens and without touching "@config".
#include "shell/options.h"
#include "platform/log.h"
#include "shell/config.h"
#include "data/paths.h"
#include "graphics/cpu.h"
#include "shell/race_clock.h"
#include "shell/server_state.h"
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>

// For a flag (value null) the argument must equal name exactly. For a value option, "--" is
// consumed and ends matching, "name" alone takes the following argument as its value, and
// "name=value" splits at '='. For example, with name "--width", "--width=640" yields "640" and
// "--width 640" yields the next word.
int arg_match(arg_cursor *c, const char *name, const char **value)
{
    // Once "--" was seen nothing matches any more, so parse_one returns 0 and options_parse takes
    // each remaining argument as the demo name.
    if (c->left <= 0 || c->ended) return 0;
    const char *arg = c->next[0];
    if (!value) {
        if (strcmp(arg, name) != 0) return 0;
        c->next++, c->left--;
        return 1;
    }
    // The flag form never consumes "--". Because parse_one tries flags first, the first
    // value-option call ("--texture-detail") is the one that eats it, after which every later call
    // returns 0.
    if (strcmp(arg, "--") == 0) {
        c->ended = 1;
        c->next++, c->left--;
        return 0;
    }
    if (strcmp(arg, name) == 0) {
        c->next++, c->left--;
        *value = nullptr;
        // When the option is the last argument the value stays null, and each reader turns that
        // into an error or a kept default.
        if (c->left > 0) {
            *value = c->next[0];
            c->next++, c->left--;
        }
        return 1;
    }
    size_t n = strlen(name);
    // The '=' test keeps a longer argument that merely starts with the name from matching it.
    if (strncmp(arg, name, n) == 0 && arg[n] == '=') {
        c->next++, c->left--;
        *value = arg + n + 1;
        return 1;
    }
    return 0;
}

// Returns 0 so readers can return it directly; parse_one writes "bad_arg(...), -1" where it needs
// -1 instead.
static int bad_arg(const char *name)
{
    fprintf(stderr, "Bad arg for %s\n", name);
    return 0;
}

// A NaN fails both comparisons and would come back unchanged, which is why read_float rejects NaN
// before any clamp.
template <typename T> static T clamp(T v, T lo, T hi) { return v < lo ? lo : v > hi ? hi : v; }

// "--pause-at T1,T2,...": up to 16 race ticks, each above the one before.
static int read_pause_ticks(const char *v, shell_options *o)
{
    // The limit comes from the array's own size, so the count check follows the field's
    // declaration.
    const int most = (int)(sizeof o->pause_at / sizeof o->pause_at[0]);
    int count = 0;
    while (v && *v) {
        char *end = nullptr;
        long t = strtol(v, &end, 10);
        // Rejects, in order: no digits, text after the number other than a comma, a trailing
        // comma, a negative or over-int value, one tick too many, and a tick not above the
        // previous one. "10,20" passes; "10,10", "10," and "10,,20" are rejected.
        if (end == v || (*end && (*end != ',' || !end[1])) || t < 0 || t > 0x7fffffffL || count == most ||
            (count > 0 && t <= o->pause_at[count - 1]))
            return bad_arg("--pause-at");
        o->pause_at[count++] = (int)t;
        // Steps past the comma, or stays on the terminator so the loop ends.
        v = *end ? end + 1 : end;
    }
    // A missing value (v null) or an empty one both leave count 0, so "--pause-at" without ticks
    // is an error rather than a kept default.
    if (count == 0) return bad_arg("--pause-at");
    o->pause_at_count = count;
    return 1;
}

// Each reader returns 0 after reporting a bad value. A value option given last has no value:
// that is a bad value too, whatever the option's kind.
static int read_int(const char *name, const char *v, int *out)
{
    // sscanf reads a leading number and ignores what follows, so "12abc" gives 12.
    if (!v || sscanf(v, "%d", out) != 1) return bad_arg(name);
    return 1;
}

static int read_float(const char *name, const char *v, float *out)
{
    // *out != *out holds only for NaN, so "nan" is refused while "inf" passes here and is left to
    // the caller.
    if (!v || sscanf(v, "%f", out) != 1 || *out != *out) return bad_arg(name);
    return 1;
}

// Options whose bad text is no error (atoi, unchecked, text) keep what they had when the value
// is missing altogether; the player is told which one.
static int no_value(const char *name)
{
    // Returns 1, so a missing value lets parsing continue.
    fprintf(stderr, "%s has no value; keeping its default\n", name);
    return 1;
}

// The sscanf result is ignored: text that is not a number leaves *out at its earlier value, so
// "--width abc" keeps xres.
static int read_unchecked(const char *name, const char *v, int *out)
{
    if (!v) return no_value(name);
    sscanf(v, "%d", out);
    return 1;
}

// Unlike read_unchecked, non-numeric text gives 0 here, so "--depth abc" sets 0.
static int read_atoi(const char *name, const char *v, int *out)
{
    if (!v) return no_value(name);
    *out = atoi(v);
    return 1;
}

// Stores a pointer into the argument vector without copying, which the language keeps valid until
// the program ends.
static int read_text(const char *name, const char *v, const char **out)
{
    if (!v) return no_value(name);
    *out = v;
    return 1;
}

// Puts the address in the server-name widget, then pushes the text the widget holds onto the front
// of the history. It skips this when that text is empty or already the newest entry.
static void remember_server(const char *address)
{
    widget_text_set(&config_server_name, address);
    const char *text = config_server_name.buffer;
    if (!text[0] || strcmp(text, server_name_history[0]) == 0) return;
    // Moves every entry but the last down one slot, so the oldest entry drops off the end.
    memmove(server_name_history[1], server_name_history[0],
            sizeof server_name_history - sizeof server_name_history[0]);
    snprintf(server_name_history[0], SERVER_HISTORY_BYTES, "%s", text);
    // -1 resets any browsing position into the history.
    server_name_history_index = -1;
}

struct option_help {
    const char *name;
    const char *value;
    const char *text;
};

// Only options_help_print reads this table; parse_one does its own matching, so a new option needs
// an entry in both places.
static const option_help option_helps[] = {
    {"--help", "", "print these options and end"},
    {"--track", "NAME", "load the track in folder NAME at start"},
    {"--connect", "ADDRESS", "connect to the server at ADDRESS[:PORT] at start"},
    {"--password", "TEXT", "password sent when connecting"},
    {"--editor", "", "let Tab enter the track editor"},
    {"--practice", "", "practice mode for races"},
    {"--warp", "", "offline, run 100 ticks a frame and restart finished races"},
    {"--width", "N", "window width"},
    {"--height", "N", "window height"},
    {"--depth", "N", "colour bits of the window"},
    {"--zdepth", "N", "depth-buffer bits of the window"},
    {"--nosound", "", "no sound"},
    {"--record-audio", "FILE", "write what the game plays into FILE (raw unsigned 8-bit stereo, 88320 Hz, no header)"},
    {"--record-video", "", "write the frames to standard output"},
    {"--draw-fps", "N", "frames per second on the HUD (0 off)"},
    {"--draw-time", "N", "race time on the HUD (0 off)"},
    {"--draw-ping", "N", "ping on the HUD (0 off)"},
    {"--draw-speed", "N", "speed on the HUD (0 off)"},
    {"--draw-render-stats", "N", "drawing statistics on the HUD"},
    {"--hidden-hud", "", "draw no HUD"},
    {"--hidden-pause", "", "draw no \"Paused\""},
    {"--texture-detail", "0-4", "model and ground texture detail"},
    {"--ground-texture-detail", "0-4", "ground texture detail only"},
    {"--detail", "X", "terrain detail"},
    {"--max-detail-distance", "X", "kept for older scripts; has no effect"},
    {"--lod-scale", "X", "model level-of-detail scale"},
    {"--lod-bias", "X", "model level-of-detail bias"},
    {"--roostfrequency", "0-1000", "how often the wheels throw dirt"},
    {"--erode", "0-100", "how fast the wheels wear the track"},
    {"--fugly", "", "flat shading"},
    {"--novertexarrays", "", "draw without vertex arrays"},
    {"--glfinish", "", "wait for the graphics card before every frame swap"},
    {"--lock-fps", "X", "offline, feed the race X frames a second (0 off)"},
    {"--pause-at", "T1,T2,...", "pause the race at these ticks"},
    {"--rotate-lineup", "N", "places the start line-up moves after each race"},
    {"--chase-center", "X,Y,Z", "the chase camera's target point on the bike"},
    {"--accurate-skip", "", "skip through demos tick by tick"},
    {"--learn", "", "robots write back what they learned of the track"},
    {"--nolearn", "", "they do not (the default)"},
    {"--fake-lag", "MS", "delay incoming network packets"},
    {"--fake-loss", "0-100", "percentage of incoming network packets dropped"},
    {"--debug", "", "extra log lines, and log lines on the HUD"},
    {"--super-debug", "", "more log lines still"},
    {"--print-orientation", "", "the on-board view prints the rider's orientation"},
    {"--nommx", "", "do not use MMX"},
    {"--bikes", "N", "has no effect any more"},
    {"--open-home", "", "open the game's home folder and end"},
};

// The left column is at most 47 characters (snprintf truncates) and is padded to 30.
// "--ground-texture-detail 0-4" is 27 characters, so the descriptions line up.
void options_help_print(FILE *out)
{
    fprintf(out, "Usage: rutline [OPTION]... [DEMO]\n"
                 "Plays DEMO (a recorded race) when one is named. An option's value follows it\n"
                 "as the next word or after '='; '--' ends the options.\n\n");
    for (const option_help &h : option_helps) {
        char left[48];
        snprintf(left, sizeof left, "%s%s%s", h.name, h.value[0] ? " " : "", h.value);
        fprintf(out, "  %-30s %s\n", left, h.text);
    }
}

// Scans the raw words without knowing which are values, so "--track --help" also counts as asking
// for help.
int options_help_asked(int argc, char *const *argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--")) return 0;
        if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) return 1;
    }
    return 0;
}

// One option at the cursor: 1 handled, 0 not an option of ours, -1 bad value (reported),
// 2 "--open-home", 3 "--help".
static int parse_one(arg_cursor *c, shell_options *o, render_options *r)
{
    const char *v = nullptr;
    float f;
    int n;
    if (arg_match(c, "--help", nullptr) || arg_match(c, "-h", nullptr)) return 3;
    if (arg_match(c, "--fugly", nullptr)) return o->fugly = 1, 1;
    if (arg_match(c, "--nosound", nullptr)) return o->nosound = 1, 1;
    if (arg_match(c, "--novertexarrays", nullptr)) return o->novertexarrays = 1, 1;
    if (arg_match(c, "--learn", nullptr)) return o->learn = 1, 1;
    if (arg_match(c, "--nolearn", nullptr)) return o->learn = 0, 1;
    // Clears the global MMX flag and logs only when it had been set.
    if (arg_match(c, "--nommx", nullptr)) {
        if (mmx_available) kubl_log_printf("Ignoring MMX\n");
        mmx_available = 0;
        return 1;
    }
    if (arg_match(c, "--debug", nullptr)) return o->debug_level = 1, 1;
    if (arg_match(c, "--super-debug", nullptr)) return o->debug_level = 2, 1;
    if (arg_match(c, "--practice", nullptr)) return o->practice = 1, 1;
    if (arg_match(c, "--warp", nullptr)) return o->warp = 1, 1;
    if (arg_match(c, "--texture-detail", &v)) {
        if (!read_int("--texture-detail", v, &n)) return -1;
        // Sets both details. A later "--ground-texture-detail" changes only the ground, but an
        // earlier one is overwritten by this.
        r->model_texture_detail = r->ground_texture_detail = clamp(n, 0, 4);
        return 1;
    }
    if (arg_match(c, "--ground-texture-detail", &v)) {
        if (!read_int("--ground-texture-detail", v, &n)) return -1;
        r->ground_texture_detail = clamp(n, 0, 4);
        return 1;
    }
    if (arg_match(c, "--roostfrequency", &v)) {
        if (!read_int("--roostfrequency", v, &n)) return -1;
        r->roost_frequency = clamp(n, 0, 1000);
        return 1;
    }
    if (arg_match(c, "--erode", &v)) {
        if (!read_float("--erode", v, &f)) return -1;
        // Stored in 1/1024 units: 2.5 becomes 2560. The global erode_level takes the same value.
        o->erosion_rate = (int)std::floor(clamp(f, 0.0f, 100.0f) * 1024);
        erode_level = o->erosion_rate;
        return 1;
    }
    if (arg_match(c, "--detail", &v)) return read_float("--detail", v, &r->terrain_detail) ? 1 : -1;
    if (arg_match(c, "--max-detail-distance", &v)) {
        if (!read_float("--max-detail-distance", v, &f)) return -1;
        o->max_detail_distance = f;
        o->max_detail_distance2 = f + 5;
        return 1;
    }
    if (arg_match(c, "--lod-scale", &v)) {
        if (!read_float("--lod-scale", v, &f)) return -1;
        // Kept strictly positive, from 1e-6 to 1e6, so the scale is never zero.
        r->model_lod_scale = clamp(f, 0.000001f, 1000000.0f);
        return 1;
    }
    if (arg_match(c, "--lod-bias", &v)) return read_float("--lod-bias", v, &r->model_lod_bias) ? 1 : -1;
    if (arg_match(c, "--lock-fps", &v)) {
        if (!read_float("--lock-fps", v, &f)) return -1;
        // 0 or less is off. A rate no frame can keep would feed the ticks too little time to
        // ever run one, and a close request with them; below one frame a second the frame's
        // sleep would hold a close request as long.
        if (!std::isfinite(f) || f > 10000.0f || (f > 0 && f < 1)) return bad_arg("--lock-fps"), -1;
        o->lock_fps = f;
        return 1;
    }
    if (arg_match(c, "--fake-lag", &v)) {
        if (!read_float("--fake-lag", v, &f)) return -1;
        // Milliseconds become seconds, capped at one: 250 gives 0.25 and 5000 gives 1.
        o->fake_lag = clamp(f * 0.001f, 0.0f, 1.0f);
        return 1;
    }
    if (arg_match(c, "--fake-loss", &v)) {
        if (!read_int("--fake-loss", v, &n)) return -1;
        o->fake_loss = clamp(n, 0, 100);
        return 1;
    }
    if (arg_match(c, "--record-audio", &v)) return read_text("--record-audio", v, &o->record_audio) ? 1 : -1;
    if (arg_match(c, "--record-video", nullptr)) return o->record_video = 1, 1;
    if (arg_match(c, "--rotate-lineup", &v)) return read_unchecked("--rotate-lineup", v, &o->rotate_lineup) ? 1 : -1;
    if (arg_match(c, "--editor", nullptr)) return o->editor = 1, 1;
    if (arg_match(c, "--hidden-pause", nullptr)) return o->hidden_pause = 1, 1;
    if (arg_match(c, "--hidden-hud", nullptr)) return o->hidden_hud = 1, 1;
    if (arg_match(c, "--pause-at", &v)) return read_pause_ticks(v, o) ? 1 : -1;
    if (arg_match(c, "--bikes", &v)) {
        // The value is taken and thrown away; a missing one is only noted.
        if (!v) return no_value("--bikes");
        fprintf(stderr, "--bikes doesn't do anything anymore\n");
        return 1;
    }
    // These write the global window size directly rather than a field of o.
    if (arg_match(c, "--width", &v)) return read_unchecked("--width", v, &xres) ? 1 : -1;
    if (arg_match(c, "--height", &v)) return read_unchecked("--height", v, &yres) ? 1 : -1;
    if (arg_match(c, "--depth", &v)) return read_atoi("--depth", v, &o->depth_bits) ? 1 : -1;
    if (arg_match(c, "--zdepth", &v)) return read_atoi("--zdepth", v, &o->zdepth_bits) ? 1 : -1;
    if (arg_match(c, "--draw-fps", &v)) return read_atoi("--draw-fps", v, &g_config.draw_fps) ? 1 : -1;
    if (arg_match(c, "--draw-time", &v)) return read_atoi("--draw-time", v, &g_config.draw_time) ? 1 : -1;
    if (arg_match(c, "--draw-ping", &v)) return read_atoi("--draw-ping", v, &g_config.draw_ping) ? 1 : -1;
    if (arg_match(c, "--draw-speed", &v)) return read_atoi("--draw-speed", v, &g_config.draw_speed) ? 1 : -1;
    if (arg_match(c, "--draw-render-stats", &v))
        return read_atoi("--draw-render-stats", v, &o->draw_render_stats) ? 1 : -1;
    if (arg_match(c, "--accurate-skip", nullptr)) return o->accurate_skip = 1, 1;
    if (arg_match(c, "--track", &v)) return read_text("--track", v, &o->track) ? 1 : -1;
    if (arg_match(c, "--connect", &v)) {
        if (!v) return no_value("--connect");
        // Drops an 8-character "rutline:" prefix, so "rutline:host:1234" becomes "host:1234"
        // before it is stored and remembered.
        if (strncmp(v, "rutline:", 8) == 0) v += 8;
        remember_server(v);
        o->connect = v;
        return 1;
    }
    if (arg_match(c, "--password", &v)) return read_text("--password", v, &o->password) ? 1 : -1;
    if (arg_match(c, "--chase-center", &v)) {
        float x, y, z;
        // All three numbers must parse and be finite; text after the third is ignored.
        if (!v || sscanf(v, "%f,%f,%f", &x, &y, &z) != 3 || !std::isfinite(x) || !std::isfinite(y) ||
            !std::isfinite(z))
            return bad_arg("--chase-center"), -1;
        o->chase_center[0] = x, o->chase_center[1] = y, o->chase_center[2] = z;
        return 1;
    }
    // The caller stops at once, so the options after "--open-home" are never parsed.
    if (arg_match(c, "--open-home", nullptr)) return 2;
    if (arg_match(c, "--glfinish", nullptr)) return o->glfinish = 1, 1;
    if (arg_match(c, "--print-orientation", nullptr)) return o->print_orientation = 1, 1;
    return 0;
}

// parse_one returning 0 means the argument at the cursor is not an option (or was a consumed
// "--"). That argument is then taken here as the demo name, or refused.
int options_parse(int argc, char *const *argv, shell_options *o, render_options *render, int *open_home)
{
    // With argc of 1 or less, left is 0 and the loop never runs.
    arg_cursor c = {argc > 1 ? argc - 1 : 0, argv + 1, 0};
    *open_home = 0;
    while (c.left > 0) {
        int r = parse_one(&c, o, render);
        if (r < 0) return 1;
        if (r == 2) {
            *open_home = 1;
            return 0;
        }
        if (r == 3) {
            options_help_print(stdout);
            return 0;
        }
        if (r == 1 || c.left <= 0) continue;   // a trailing "--" leaves nothing to take
        const char *arg = c.next[0];
        c.next++, c.left--;
        // After "--", even a word starting with '-' is taken as the demo name.
        if (arg[0] == '-' && !c.ended) {
            fprintf(stderr, "bad option '%s'\n", arg);
            return 1;
        }
        // A second bare argument is an error; a startup_demo already set by the caller makes even
        // the first one an error.
        if (o->startup_demo) {
            fprintf(stderr, "Too many files!\n");
            return 1;
        }
        o->startup_demo = arg;
    }
    // -1 means start-up goes on with the parsed options.
    return -1;
}

// Maps options_parse onto start-up's codes: -1 becomes 0 and 1 stays 1. 0 becomes 2, with the home
// folder opened only for "--open-home".
int parse_options(int argc, char **argv)
{
    int open_home;
    int r = options_parse(argc, argv, &g_options, &g_render, &open_home);
    if (r < 0) return 0;
    if (r == 1) return 1;
    if (!open_home) return 2;   // the options were printed for --help
    open_home_folder();
    return 2;
}
