// A robot race run headless, as fast as the machine goes, and what each robot made of it:
//
//   robot K number=N falls=F lap_falls=A,B,.. toppled=O laps=L lap_s=T1,T2,.. first_gate_s=S missing=M
//         gates=G,.. close_s=C
//   total robots=R laps=L falls=F falls_per_robot_lap=X worst_lap_falls=W toppled=O finished=D missing=M/G
//         lapped=P close_s=C close_pair_s=Q winner=N winner_mean_lap_s=T race_s=T slowest_finisher_x=X
//         slowest_lapped_x=Y lines_first_lap_s=T lines_lap_s=T ticks=K
//
// finished counts the robots that rode the whole distance, lapped those the finish caught a lap
// or more down (their race ends at the next line they cross, so they carry the finish flag too;
// their robot lines end in "lapped"). slowest_finisher_x is the slowest whole-distance finisher's
// time over the winner's; slowest_lapped_x the slowest lapped robot's mean lap over the winner's.
//
// A fall is the moment the packed bike state turns to rider-down; toppled counts the times a bike
// lay on its side (autopilot_lying_on_side) for a second or more with its rider still aboard,
// which is no fall. A missing gate is a gate of the race's sequence the robot is counted past
// without a time. close_s is the longest unbroken time a robot's frame spent within 3 ft of
// another rider's, counted from 15 s after the gate drop (the start line puts them 3.2 ft apart);
// close_pair_s the longest such time of one pair of riders, where close_s also runs on while a
// robot in a queue passes from one neighbour to the next. lines_*_s are the chosen lines' own
// recorded times for the skill, summed over the first lap and over a normal lap. first_gate_s is
// the time from the gate drop to the first gate, which tells how the start went. A time that
// could not be taken prints as "-".
//
// With --trace-falls every fall also prints a line of where and how it came, taken from the tick
// before the rider went down:
//
//   fall robot=K t_s=T lap=L entry=E gate=G to_gate_ft=D pos=X,Y,Z speed_mph=V pitch=P lean=R slip_fps=U
//        air=A since_land_s=S touched=bike|ground bump_s=B near=N near_ft=F
//
// t_s counts from the gate drop; entry is the last entry of the race's gate sequence the robot
// was timed at and gate that entry's track gate; pitch (nose up positive) and lean are the
// frame's, in radians; slip_fps is the rider body's speed against the frame, which throws the
// rider off above 31 ft/s (more in the air); air is 1 while the bike is off the ground, and
// since_land_s the time since it last came down. to_gate_ft is the frame's place along the
// course: how far past the next gate it stood, along the gate's direction (negative before it).
// touched is "bike" when the bike met another within the last second before the fall, else
// "ground"; bump_s is the time since its last meeting with another bike (-1 for none in this
// race), near the robot whose frame was nearest and near_ft how far it was.
//
// With --trace-gates the track's gates are listed first, and every gate a robot is counted past
// without a time prints where its front wheel came nearest the gate's centre:
//
//   gate G centre=X,Z radius_ft=R direction=DX,DZ
//   miss robot=K t_s=T entry=E gate=G nearest_ft=D radius_ft=R at=X,Z recovery=C since_fall_s=S
//
// t_s is when it came nearest, counted from the gate drop; nearest_ft is -1 for a gate skipped
// along with the one before it; recovery is the robot's recovery counter then (0 while it follows
// its path); since_fall_s the time since its last fall before then, -1 when none.
//
// With --trace-close every 5 s of a robot's unbroken time within 3 ft of another (counted as for
// close_s) prints who, where and how it rode then:
//
//   close robot=K other=J t_s=T close_s=C entry=E pos=X,Z speed_fps=V recovery=R since_advance_s=A
//         down=D finished=F
//
// other is the robot within 3 ft then; since_advance_s the time since its path last moved on.
//
// With --trace-stands every time a robot stood (frame slower than 3 ft/s, upright, not finished)
// for more than 10 s on end, from 5 s after the gate drop, prints when it got going again:
//
//   stand robot=K t_s=T stood_s=S entry=E pos=X,Z recovery=R near_ft=F throttle=.. clutch=.. brakes=F,R
//         steer=.. dab=.. back_up=.. gear=G lean=L ground=F,R
//
// t_s is when it began to stand; near_ft how far the nearest other frame was, and the controls,
// gear, lean and which wheels touched the ground, 10 s into the stand.
//
// With --trace-robot K (given once for each robot to follow) robot K's ride prints every 0.25 s
// from the gate drop:
//
//   ride robot=K t_s=T entry=E pos=X,Z speed_fps=V path_fps=P target_fps=S rules=R ahead=J in_the_way=J
//        apart_ft=A alongside=J recovery=C since_advance_s=A down=D near=N near_ft=F
//
// path_fps is the speed its path asked for at its last following step and target_fps what it aimed
// at in the end (-1 both while it was not following its path: at the start, in the recovery);
// rules the rules that lowered the target, joined by +: off_line (its heading off its line),
// ahead (a rider ahead in its way), in_the_way (one it gives way to, within 4 ft), alongside (one
// level with it that goes first), grip, fallen (a rider down on its line), queue (held in a queue
// past the stall's 3 s), stalled (handed to the recovery then). ahead, in_the_way and alongside
// are the riders those rules saw (0 for none), apart_ft how far the rider in the way was; near
// the nearest other rider and near_ft how far its frame was.
//
// Every lap a robot rode (or was riding when the race ended) more than 20 s slower than the
// field's median time for that lap prints, whatever the reason, where the time went:
//
//   lost robot=K lap=L lap_s=T lost_s=X entry=E gate=G section_lost_s=Y down_s=D stood_s=S stop_s=P
//        stop_at=X,Z object_ft=F rider_ft=R
//
// lap_s is "-" for a lap the race ended in. entry is the gate of the race's sequence whose run
// from the gate before took longest over the field's median for that run (section_lost_s; "-"
// when none was timed). down_s is the lap's time with the rider down, stood_s its time upright
// at under 3 ft/s; stop_s the longest unbroken stretch of either, begun at stop_at, and there
// object_ft is how far the frame was from the nearest track object's shape and rider_ft from
// the nearest other rider's frame (-1 for no stop of a second).
//
// The seed shuffles the robots' order, hence their bikes, personalities and start places, and with
// it every random draw of the race, so each seed is a race of its own.
//
// usage: race_report TRACK [--robots N] [--laps L] [--skill novice|amateur|expert] [--seed S]
//                          [--max-seconds T] [--game FOLDER] [--threads N] [--trace-falls] [--trace-gates]
//                          [--trace-close] [--trace-stands] [--trace-robot K]
// --threads sets the threads the physics steps on (default 1; 0 chooses from the cores): the
// report is the same to the byte at any count.
// The game folder defaults to the build's (<build>/game/, beside this program's folder).
// Exit status: 0 when the race ran (whatever its figures), 1 when it could not (also when the
// game folder's bikes have no shapes: they would ride through each other, and when the robots
// have nothing to ride: no gates, no lines, lines of another lap list; the reason is printed),
// 2 on bad usage.
#include <ode/ode.h>
#include <ftw.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bike/bike_create.h"
#include "bike/bike_record.h"
#include "bike/bike_worlds.h"
#include "bike/frame.h"
#include "bike/setters.h"
#include "bike/small_ops.h"
#include "data/shape.h"
#include "data/file_index.h"
#include "data/mem.h"
#include "data/paths.h"
#include "platform/game_constants.h"
#include "platform/worker_pool.h"
#include "racing/autopilot.h"
#include "racing/lines.h"
#include "racing/lines_file.h"
#include "racing/race.h"
#include "racing/race_headless.h"
#include "racing/race_state.h"
#include "racing/standings.h"
#include "shell/globals.h"
#include "shell/setup.h"
#include "shell/run_records.h"
#include "terrain/statues.h"
#include "terrain/timing_gates.h"
#include "shell/track_list.h"
#include "terrain/track_load.h"
#include "shell/main/hooks.h"
#include "tools/race_totals.h"

namespace {

constexpr float CLOSE_FT = 3.0f;
constexpr double CLOSE_FROM_S = 15.0;

struct options {
    const char *track = nullptr;
    int robots = 8, laps = 1, skill = SKILL_NOVICE;
    unsigned seed = 1;
    double max_seconds = -1;   // -1: 600 s a lap and a minute
    std::string game;
    bool trace_falls = false;
    bool trace_gates = false;
    bool trace_close = false;
    bool trace_stands = false;
    std::vector<int> trace_robots;   // robots (1 up) whose ride is traced tick by tick
    int threads = 1;
};

struct robot_tally {
    int falls = 0;
    std::vector<int> lap_falls;   // falls in lap 1, 2, ..
    int down = 0;                 // rider down at the last tick
    int toppled = 0, lying_ticks = 0;
    int close_ticks = 0, longest_close_ticks = 0;
    // The tick before: what a fall's trace line tells.
    float pos[3] = {}, speed = 0, pitch = 0, lean = 0, slip = 0;
    int air = 0, landing_tick = 0;
    int near = 0;
    float near_ft = 0, to_gate = 0;
    // The gate the robot heads for, and how near its front wheel came to that gate's centre.
    int entry = -1, fall_tick = -1;
    float nearest = 0, nearest_at[3] = {};
    int nearest_recovery = 0, nearest_tick = 0;
    int stand_from = -1;   // the tick it began to stand, -1 while it moves
    float stand_near = 0;   // ft to the nearest other frame 10 s into the stand
    char stand_how[160] = "";   // the robot's controls then
    // The lap's slow time, for the lost lines: the stretch going on (begun at stop_from, -1 for
    // none) and each lap's totals, 1-based.
    int stop_from = -1, stop_lap = 0;
    float stop_at[2] = {}, stop_object = 0, stop_rider = 0;
    struct lap_slow {
        int down = 0, stood = 0, stop = 0;
        float at[2] = {}, object = -1, rider = -1;
    };
    std::vector<lap_slow> slow;
};

int gate_of_entry(int n);

// The frame's pitch (nose up positive) and lean in radians, and the rider's speed against the frame.
void take_pose(bike *b, robot_tally *t)
{
    dBodyID frame = b->bodies[BODY_FRAME];
    const dReal *r = dBodyGetRotation(frame), *v = dBodyGetLinearVel(frame), *p = dBodyGetPosition(frame);
    // Pitch from the wheels' centres, which does not hang on how the frame body is set in the bike.
    const dReal *f = dBodyGetPosition(b->bodies[BODY_FRONT_WHEEL]), *w = dBodyGetPosition(b->bodies[BODY_REAR_WHEEL]);
    t->pitch = (float)std::atan2(f[1] - w[1], std::hypot(f[0] - w[0], f[2] - w[2]));
    t->lean = (float)std::asin(std::clamp((double)r[4], -1.0, 1.0));   // the axle's rise: the rotation's column x
    t->speed = (float)std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; ++k) t->pos[k] = (float)p[k];
    dBodyID rider = b->bodies[BODY_RIDER];
    const dReal *rv = dBodyGetLinearVel(rider), *rp = dBodyGetPosition(rider);
    dVector3 carried;
    dBodyGetPointVel(frame, rp[0], rp[1], rp[2], carried);
    const double u[3] = {rv[0] - carried[0], rv[1] - carried[1], rv[2] - carried[2]};
    t->slip = (float)std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    t->air = b->landing_tick < b->fall_start_tick;
    t->landing_tick = b->landing_tick;
    const int g = gate_of_entry(bike_get_gate_index(b));
    t->to_gate = 0;
    if (g >= 0 && g < gate_count) {
        const float *c = gates[g].centre, *d = gates[g].direction;
        const float l = std::hypot(d[0], d[2]);
        if (l > 0) t->to_gate = (float)((p[0] - c[0]) * d[0] + (p[2] - c[2]) * d[2]) / l;
    }
}

// Follows the front wheel's nearest approach to the gate a robot heads for; when the robot is
// counted past that gate without a time, prints how near it came (see the file's head).
void trace_gate(bike *b, int robot, robot_tally *t)
{
    const int e = bike_get_gate_index(b);
    if (e != t->entry) {
        for (int n = std::max(t->entry, 0); n < e && t->entry >= 0; ++n) {
            if (bike_get_gate_time(b, n) >= 0) continue;
            const int g = gate_of_entry(n);
            printf("miss robot=%d t_s=%.1f entry=%d gate=%d nearest_ft=%.1f radius_ft=%.1f at=%.0f,%.0f recovery=%d "
                   "since_fall_s=%.1f\n",
                   robot, (t->nearest_tick - race_start_tick) * tick, n, g, n == t->entry ? t->nearest : -1.0f,
                   g >= 0 && g < gate_count ? gates[g].radius : 0.0f, t->nearest_at[0], t->nearest_at[2],
                   t->nearest_recovery,
                   t->fall_tick < 0 || t->fall_tick > t->nearest_tick ? -1.0 : (t->nearest_tick - t->fall_tick) * tick);
        }
        t->entry = e;
        t->nearest = 1e9f;
    }
    const int g = gate_of_entry(e);
    if (g < 0 || g >= gate_count) return;
    const dReal *w = dBodyGetPosition(b->bodies[BODY_FRONT_WHEEL]);
    const float d = std::hypot((float)w[0] - gates[g].centre[0], (float)w[2] - gates[g].centre[2]);
    if (d < t->nearest) {
        t->nearest = d;
        t->nearest_tick = tick_count;
        t->nearest_recovery = robot_recovery(b);
        for (int k = 0; k < 3; ++k) t->nearest_at[k] = (float)w[k];
    }
}

int usage(const char *why)
{
    fprintf(stderr, "race_report: %s\n", why);
    fprintf(stderr, "usage: race_report TRACK [--robots N] [--laps L] [--skill novice|amateur|expert] [--seed S] "
                    "[--max-seconds T] [--game FOLDER] [--threads N] [--trace-falls] [--trace-gates]\n"
                    "                   [--trace-close] [--trace-stands] [--trace-robot K]\n");
    return 2;
}

bool parse_int(const char *text, long lo, long hi, long *out)
{
    char *end = nullptr;
    const long v = strtol(text, &end, 10);
    if (!*text || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// 0 when the arguments were read, else the exit status of a usage message.
int parse(int argc, char **argv, options *o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--", 0) != 0) {
            if (o->track) return usage("more than one track named");
            o->track = argv[i];
            continue;
        }
        if (a == "--trace-falls") {
            o->trace_falls = true;
            continue;
        }
        if (a == "--trace-gates") {
            o->trace_gates = true;
            continue;
        }
        if (a == "--trace-stands") {
            o->trace_stands = true;
            continue;
        }
        if (a == "--trace-close") {
            o->trace_close = true;
            continue;
        }
        if (i + 1 >= argc) return usage(("no value after " + a).c_str());
        const char *v = argv[++i];
        long n = 0;
        if (a == "--robots") {
            if (!parse_int(v, 1, RIDER_SLOTS, &n))
                return usage(("--robots wants 1 to " + std::to_string(RIDER_SLOTS)).c_str());
            o->robots = (int)n;
        } else if (a == "--laps") {
            if (!parse_int(v, 1, 1000, &n)) return usage("--laps wants 1 to 1000");
            o->laps = (int)n;
        } else if (a == "--seed") {
            if (!parse_int(v, 0, 0xffffffffL, &n)) return usage("--seed wants a number from 0 to 4294967295");
            o->seed = (unsigned)n;
        } else if (a == "--max-seconds") {
            if (!parse_int(v, 1, 1000000, &n)) return usage("--max-seconds wants 1 to 1000000");
            o->max_seconds = (double)n;
        } else if (a == "--skill") {
            const std::string s = v;
            if (s == "novice" || s == "0") o->skill = SKILL_NOVICE;
            else if (s == "amateur" || s == "1") o->skill = SKILL_AMATEUR;
            else if (s == "expert" || s == "2") o->skill = SKILL_EXPERT;
            else return usage("--skill wants novice, amateur or expert");
        } else if (a == "--trace-robot") {
            if (!parse_int(v, 1, RIDER_SLOTS, &n))
                return usage(("--trace-robot wants 1 to " + std::to_string(RIDER_SLOTS)).c_str());
            o->trace_robots.push_back((int)n);
        } else if (a == "--threads") {
            if (!parse_int(v, 0, WORKER_POOL_MAX, &n)) return usage("--threads wants 0 to 16");
            o->threads = (int)n;
        } else if (a == "--game") {
            o->game = v;
            if (o->game.empty()) return usage("--game wants a folder");
            if (o->game.back() != '/') o->game += '/';
        } else {
            return usage(("unknown option " + a).c_str());
        }
    }
    if (!o->track) return usage("no track named");
    for (int r : o->trace_robots)
        if (r > o->robots) return usage(("--trace-robot " + std::to_string(r) + " is past the race's robots").c_str());
    if (o->max_seconds < 0) o->max_seconds = 600.0 * o->laps + 60;
    return 0;
}

// <build>/tools/race_report -> <build>/game/
std::string build_game_dir()
{
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    exe[n] = 0;
    std::string s = exe;
    s = s.substr(0, s.rfind('/'));
    return s.substr(0, s.rfind('/') + 1) + "game/";
}

// The robot (1 up) whose frame is nearest b's across the ground, 0 for none; its distance in *ft
// (-1 for none).
int nearest_rider(bike *b, const std::vector<bike *> &field, float *ft)
{
    const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]);
    int near = 0;
    *ft = -1;
    for (std::size_t j = 0; j < field.size(); ++j)
        if (field[j] && field[j] != b) {
            const dReal *q = dBodyGetPosition(field[j]->bodies[BODY_FRAME]);
            const float d = (float)std::hypot(p[0] - q[0], p[2] - q[2]);
            if (*ft < 0 || d < *ft) near = (int)j + 1, *ft = d;
        }
    return near;
}

// Follows a robot's standing still and prints a stand that lasted (see the file's head).
void trace_stand(bike *b, int robot, int down, const std::vector<bike *> &field, robot_tally *t, int race_end)
{
    const dReal *v = dBodyGetLinearVel(b->bodies[BODY_FRAME]);
    const bool stands = !down && tick_count < race_end && !b->finished && tick_count > race_start_tick + (int)(5 / tick) &&
                        std::hypot(v[0], v[2]) < 3.0;
    if (stands && t->stand_from < 0) t->stand_from = tick_count;
    if (stands && tick_count - t->stand_from != (int)(10 / tick)) return;
    if (!stands && t->stand_from >= 0 && tick_count - t->stand_from > (int)(10 / tick)) {
        const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]);
        printf("stand robot=%d t_s=%.1f stood_s=%.1f entry=%d pos=%.0f,%.0f recovery=%d near_ft=%.1f %s\n", robot,
               (t->stand_from - race_start_tick) * tick, (tick_count - t->stand_from) * tick, bike_get_gate_index(b),
               p[0], p[2], robot_recovery(b), t->stand_near, t->stand_how);
    }
    if (!stands) {
        t->stand_from = -1;
        return;
    }
    // 10 s into a stand: who is near now.
    float near_ft;
    nearest_rider(b, field, &near_ft);
    t->stand_near = near_ft < 0 ? 1e9f : near_ft;
    const bike_inputs &in = b->input;
    snprintf(t->stand_how, sizeof t->stand_how,
             "throttle=%.2f clutch=%.2f brakes=%.2f,%.2f steer=%.2f dab=%.2f back_up=%.2f gear=%d lean=%.2f ground=%d,%d",
             in.throttle, in.clutch, in.front_brake, in.rear_brake, in.steer, in.dab, in.back_up, b->gear,
             bike_get_lean_angle(b->bodies[BODY_FRAME]), b->wheels[WHEEL_FRONT].depth > 0, b->wheels[WHEEL_REAR].depth > 0);
}

bool rider_down(bike *b);

// Every 0.25 s of the race, how a traced robot rode (see the file's head).
void trace_robot(bike *b, int robot, const std::vector<bike *> &field)
{
    const int since = tick_count - race_start_tick;
    if (since < 0 || since % (int)std::lround(0.25 / tick) != 0) return;
    const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]);
    float near_ft;
    const int near = nearest_rider(b, field, &near_ft);
    const autopilot_why *w = autopilot_last_why(b);
    const bool now = w->tick == tick_count - 1 || w->tick == tick_count;
    static const char *const names[] = {"off_line", "ahead", "in_the_way", "alongside", "grip", "fallen", "queue", "stalled"};
    char rules[96] = "-";
    std::size_t used = 0;
    for (int k = 0; k < 8; ++k)
        if (now && (w->rules & (1 << k)))
            used += (std::size_t)snprintf(rules + used, sizeof rules - used, "%s%s", used ? "+" : "", names[k]);
    const dReal *v = dBodyGetLinearVel(b->bodies[BODY_FRAME]);
    auto who = [&](int slot) { return now && slot >= 0 ? slot + 1 : 0; };
    printf("ride robot=%d t_s=%.2f entry=%d pos=%.1f,%.1f speed_fps=%.1f path_fps=%.1f target_fps=%.1f rules=%s "
           "ahead=%d in_the_way=%d apart_ft=%.1f alongside=%d recovery=%d since_advance_s=%.1f down=%d near=%d "
           "near_ft=%.1f\n",
           robot, since * tick, bike_get_gate_index(b), p[0], p[2], std::hypot(v[0], v[2]), now ? w->path_speed : -1.0f,
           now ? w->target : -1.0f, rules, who(w->ahead), who(w->in_the_way), now ? w->apart : 0.0f,
           who(w->alongside), robot_recovery(b), (tick_count - b->robot_state[ROBOT_LAST_ADVANCE]) * tick, rider_down(b),
           near, near_ft);
}

int remove_entry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

const char *skill_name(int skill) { return skill == SKILL_EXPERT ? "expert" : skill == SKILL_AMATEUR ? "amateur" : "novice"; }

bool rider_down(bike *b)
{
    std::uint8_t frame[BIKE_FRAME_BYTES];
    bike_pack_frame(b, frame);
    return (frame[36] & 7) == 7;
}

// The track's gate number of the race sequence's entry n.
int gate_of_entry(int n)
{
    const int f = first_lap_count, p = normal_lap_count;
    int e;
    if (n < f) e = lap_list[n];
    else if (p > 0) e = lap_list[f + (n - f) % p];
    else return -1;
    return e >= LAP_NO_SWITCH ? e - LAP_NO_SWITCH : e;
}

// Ticks of lap `lap` (1-based) of the bike, -1 when either end has no time.
int lap_ticks(bike *b, int lap)
{
    const int f = race_first_lap_gates(), p = race_gates_per_lap();
    const int start = lap == 1 ? race_start_tick : bike_get_gate_time(b, f + p * (lap - 2) - 1);
    const int end = bike_get_gate_time(b, f + p * (lap - 1) - 1);
    return start < 0 || end < 0 || end <= start ? -1 : end - start;
}

// The chosen lines' recorded time over store sections [from, to) for the skill; -1 when a
// section has no chosen line.
int lines_ticks(int skill, int from, int to)
{
    int sum = 0;
    for (int k = from; k < to; ++k) {
        const learned_line *l = line_find(k, line_chain_id(skill, k));
        if (!l) return -1;
        sum += l->section_time;
    }
    return sum;
}

// The first robot's bike that has no shape for its frame or its rider, else null.
const bike *shapeless_bike(int robots)
{
    for (int i = 0; i < robots; ++i)
        if (const bike *b = bike_slot_table[i]; b && (!b->handles.frame_shape || !b->handles.rider_shape)) return b;
    return nullptr;
}

void print_seconds_or_dash(int ticks) { ticks < 0 ? printf("-") : printf("%.1f", ticks * tick); }

constexpr double LOST_S = 20;        // s over the field's median lap that a lost line reports
constexpr double STOP_FPS = 3;       // ft/s under which an upright robot stands

// How far (x, z) is from the nearest track object's shape, ft; -1 for no object.
float object_distance(float x, float z)
{
    const statue *list = (const statue *)statues.items;
    float best = -1;
    for (int i = 0; i < statues.count; ++i) {
        if (!list[i].shape) continue;
        const float d = std::max(std::hypot(list[i].x - x, list[i].z - z) - shape_get_bounding_radius(list[i].shape), 0.0f);
        if (best < 0 || d < best) best = d;
    }
    return best;
}

// Closes the robot's slow stretch going on, if any, into its lap's totals.
void end_stop(robot_tally *t)
{
    if (t->stop_from < 0) return;
    robot_tally::lap_slow &l = t->slow[(std::size_t)t->stop_lap];
    if (tick_count - t->stop_from > l.stop) {
        l.stop = tick_count - t->stop_from;
        l.at[0] = t->stop_at[0], l.at[1] = t->stop_at[1];
        l.object = t->stop_object, l.rider = t->stop_rider;
    }
    t->stop_from = -1;
}

// Counts the robot's time down or standing on the lap it rides, until it finishes.
void follow_slow(bike *b, int down, int laps, const std::vector<bike *> &field, robot_tally *t)
{
    const int lap = std::min(bike_get_current_lap(b), laps - 1) + 1;
    const dReal *v = dBodyGetLinearVel(b->bodies[BODY_FRAME]);
    const bool stood = !down && std::hypot(v[0], v[2]) < STOP_FPS;
    const bool slow = !b->finished && tick_count > race_start_tick && (down || stood);
    if (t->stop_from >= 0 && (!slow || lap != t->stop_lap)) end_stop(t);
    if (!slow) return;
    robot_tally::lap_slow &l = t->slow[(std::size_t)lap];
    l.down += down;
    l.stood += stood;
    if (t->stop_from >= 0) return;
    const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]);
    t->stop_from = tick_count, t->stop_lap = lap;
    t->stop_at[0] = (float)p[0], t->stop_at[1] = (float)p[2];
    t->stop_object = object_distance((float)p[0], (float)p[2]);
    t->stop_rider = -1;
    for (bike *o : field)
        if (o && o != b) {
            const dReal *q = dBodyGetPosition(o->bodies[BODY_FRAME]);
            const float d = (float)std::hypot(p[0] - q[0], p[2] - q[2]);
            if (t->stop_rider < 0 || d < t->stop_rider) t->stop_rider = d;
        }
}

// The median of the values, -1 for none.
int median_of(std::vector<int> v)
{
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Ticks from gate entry n - 1 (the drop for n = 0) to entry n; -1 when either has no time.
int section_ticks(bike *b, int n)
{
    const int from = n == 0 ? race_start_tick : bike_get_gate_time(b, n - 1), to = bike_get_gate_time(b, n);
    return from < 0 || to < 0 || to <= from ? -1 : to - from;
}

// The lost lines (see the file's head), once the race has ended.
void print_lost_laps(const std::vector<bike *> &field, const std::vector<robot_tally> &tally, int laps)
{
    const int f = race_first_lap_gates(), p = race_gates_per_lap();
    for (int lap = 1; lap <= laps; ++lap) {
        std::vector<int> times;
        for (bike *b : field)
            if (b && lap_ticks(b, lap) >= 0) times.push_back(lap_ticks(b, lap));
        const int median = median_of(times);
        if (median < 0) continue;
        const int first = lap == 1 ? 0 : f + p * (lap - 2), last = lap == 1 ? f : f + p * (lap - 1);
        for (std::size_t i = 0; i < field.size(); ++i) {
            bike *b = field[i];
            if (!b) continue;
            int ticks = lap_ticks(b, lap);
            const bool riding = ticks < 0 && !b->finished && bike_get_current_lap(b) == lap - 1;
            if (riding) {
                const int start = lap == 1 ? race_start_tick : bike_get_gate_time(b, first - 1);
                if (start >= 0) ticks = tick_count - start;
            }
            if (ticks < 0 || (ticks - median) * tick <= LOST_S) continue;
            int worst = -1, worst_over = 0;
            for (int n = first; n < last; ++n) {
                std::vector<int> runs;
                for (bike *o : field)
                    if (o && section_ticks(o, n) >= 0) runs.push_back(section_ticks(o, n));
                const int mine = section_ticks(b, n), mid = median_of(runs);
                if (mine >= 0 && mid >= 0 && (worst < 0 || mine - mid > worst_over)) worst = n, worst_over = mine - mid;
            }
            const robot_tally::lap_slow &l = tally[i].slow[(std::size_t)lap];
            printf("lost robot=%zu lap=%d lap_s=", i + 1, lap);
            print_seconds_or_dash(riding ? -1 : ticks);
            printf(" lost_s=%.1f", (ticks - median) * tick);
            if (worst >= 0) printf(" entry=%d gate=%d section_lost_s=%.1f", worst, gate_of_entry(worst), worst_over * tick);
            else printf(" entry=- gate=- section_lost_s=-");
            printf(" down_s=%.1f stood_s=%.1f stop_s=%.1f", l.down * tick, l.stood * tick, l.stop * tick);
            if (l.stop * tick >= 1) printf(" stop_at=%.0f,%.0f object_ft=%.1f rider_ft=%.1f\n", l.at[0], l.at[1], l.object, l.rider);
            else printf(" stop_at=- object_ft=-1 rider_ft=-1\n");
        }
    }
}

}   // namespace

int main(int argc, char **argv)
{
    hooks_install();
    options o;
    if (const int bad = parse(argc, argv, &o)) return bad;
    if (o.game.empty()) o.game = build_game_dir();

    // A home of its own: the race writes its results and learned lines there, not the user's.
    char home[] = "/tmp/rl_race_report_XXXXXX";
    if (!mkdtemp(home)) {
        perror("race_report: a temporary home");
        return 1;
    }
    race_headless_terms terms;
    terms.home = home;
    terms.game = o.game.c_str();
    terms.track = o.track;
    terms.threads = o.threads;
    terms.solver_seed = o.seed;
    terms.first_tick = (int)o.seed;   // the robots' order is shuffled from it

    int status = 1;
    const int opened = race_headless_open(terms);
    if (opened == RACE_HEADLESS_NO_TRACKS) {
        fprintf(stderr, "race_report: no tracks in %s\n", o.game.c_str());
    } else if (opened == RACE_HEADLESS_NO_SUCH_TRACK) {
        fprintf(stderr, "race_report: no track '%s' in %s\n", o.track, o.game.c_str());
    } else {
        int codes[RIDER_SLOTS] = {};
        for (int i = 0; i < o.robots; ++i) codes[i] = PARTICIPANT_ROBOT;
        if (reset_race(codes, {.laps = o.laps, .skill = o.skill}) != 1) {
            fprintf(stderr, "race_report: the race on '%s' could not be set up\n", o.track);
        } else if (robots_stand_reason()[0]) {
            // Robots with nothing to ride stand at the gate until the time limit: say why instead.
            fprintf(stderr, "race_report: the robots cannot ride '%s': %s\n", o.track, robots_stand_reason());
        } else if (const bike *b = shapeless_bike(o.robots)) {
            // Bikes without their shapes pass through each other: the figures of such a race
            // (no bike ever meets another, hardly a fall) say nothing of a real one.
            fprintf(stderr, "race_report: the %s has no shapes in %s (are the bikes generated there?)\n",
                    b->info.name, o.game.c_str());
        } else {
            status = 0;
        }
    }
    if (status == 0) {
        printf("race %s robots=%d laps=%d skill=%s seed=%u max_s=%.0f\n", o.track, o.robots, o.laps, skill_name(o.skill),
               o.seed, o.max_seconds);
        if (o.trace_gates)
            for (int g = 0; g < gate_count; ++g)
                printf("gate %d centre=%.0f,%.0f radius_ft=%.1f direction=%.2f,%.2f\n", g, gates[g].centre[0],
                       gates[g].centre[2], gates[g].radius, gates[g].direction[0], gates[g].direction[2]);
        std::vector<robot_tally> tally((std::size_t)o.robots);
        for (robot_tally &t : tally) {
            t.lap_falls.assign((std::size_t)o.laps + 1, 0);
            t.slow.assign((std::size_t)o.laps + 1, {});
        }
        std::vector<bike *> field;
        for (int i = 0; i < o.robots; ++i) field.push_back(bike_slot_table[i]);
        std::vector<float> xyz((std::size_t)o.robots * 3);
        std::vector<int> close((std::size_t)o.robots);   // the robot within reach (1 up), 0 for none
        // Each pair's unbroken time within reach: close_s follows a robot from one neighbour to the
        // next in a queue, close_pair_s the same two riders.
        std::vector<int> pair_ticks((std::size_t)o.robots * (std::size_t)o.robots);
        int longest_pair_ticks = 0;
        const int close_from = race_start_tick + (int)std::lround(CLOSE_FROM_S / tick);
        const int bound = race_start_tick + (int)std::lround(o.max_seconds / tick);
        auto everybody_finished = [&] {
            for (bike *b : field)
                if (b && !b->finished) return false;
            return true;
        };
        while (!results_final && !everybody_finished() && tick_count < bound) {
            race_step();
            for (int i = 0; i < o.robots; ++i) {
                bike *b = field[(std::size_t)i];
                robot_tally &t = tally[(std::size_t)i];
                if (!b) continue;
                const int down = rider_down(b);
                if (down && !t.down) {
                    ++t.falls;
                    t.fall_tick = tick_count;
                    const int lap = std::min(bike_get_current_lap(b), o.laps);   // laps done: in the next
                    ++t.lap_falls[(std::size_t)lap];
                    if (o.trace_falls) {
                        const int entry = bike_get_gate_index(b);
                        const int bumped = b->last_bump_tick > race_start_tick ? tick_count - b->last_bump_tick : -1;
                        printf("fall robot=%d t_s=%.2f lap=%d entry=%d gate=%d to_gate_ft=%.0f pos=%.0f,%.0f,%.0f "
                               "speed_mph=%.1f pitch=%.2f lean=%.2f slip_fps=%.1f air=%d since_land_s=%.2f touched=%s "
                               "bump_s=%.2f near=%d near_ft=%.1f\n",
                               i + 1, (tick_count - race_start_tick) * tick, lap + 1, entry, gate_of_entry(entry),
                               t.to_gate, t.pos[0], t.pos[1], t.pos[2], t.speed * 3600 / 5280, t.pitch, t.lean, t.slip,
                               t.air, (tick_count - t.landing_tick) * tick,
                               bumped >= 0 && bumped * tick <= 1.0 ? "bike" : "ground", bumped < 0 ? -1.0 : bumped * tick,
                               t.near, t.near_ft);
                    }
                }
                t.down = down;
                if (!down && autopilot_lying_on_side(b)) {
                    if (++t.lying_ticks == (int)std::lround(1 / tick)) ++t.toppled;
                } else {
                    t.lying_ticks = 0;
                }
                if (o.trace_stands) trace_stand(b, i + 1, down, field, &t, bound);
                for (int r : o.trace_robots)
                    if (r == i + 1) trace_robot(b, i + 1, field);
                follow_slow(b, down, o.laps, field, &t);
                if (o.trace_falls) take_pose(b, &t);
                if (o.trace_gates) trace_gate(b, i + 1, &t);
                const dReal *p = dBodyGetPosition(b->bodies[BODY_FRAME]);
                for (int k = 0; k < 3; ++k) xyz[(std::size_t)i * 3 + k] = (float)p[k];
            }
            if (o.trace_falls) {
                // Who was nearest at this tick, for the next tick's fall lines.
                for (int i = 0; i < o.robots; ++i) {
                    robot_tally &t = tally[(std::size_t)i];
                    t.near = 0, t.near_ft = 1e9f;
                    for (int j = 0; j < o.robots; ++j) {
                        if (j == i || !field[(std::size_t)j]) continue;
                        const float *a = &xyz[(std::size_t)i * 3], *c = &xyz[(std::size_t)j * 3];
                        const float d = std::hypot(a[0] - c[0], a[1] - c[1], a[2] - c[2]);
                        if (d < t.near_ft) t.near = j + 1, t.near_ft = d;
                    }
                }
            }
            if (tick_count < close_from) continue;
            std::fill(close.begin(), close.end(), 0);
            for (int i = 0; i < o.robots; ++i)
                for (int j = i + 1; j < o.robots; ++j) {
                    if (!field[(std::size_t)i] || !field[(std::size_t)j]) continue;
                    if (field[(std::size_t)i]->finished && field[(std::size_t)j]->finished) continue;
                    const float *a = &xyz[(std::size_t)i * 3], *c = &xyz[(std::size_t)j * 3];
                    const float dx = a[0] - c[0], dy = a[1] - c[1], dz = a[2] - c[2];
                    int &together = pair_ticks[(std::size_t)i * (std::size_t)o.robots + (std::size_t)j];
                    if (dx * dx + dy * dy + dz * dz < CLOSE_FT * CLOSE_FT) {
                        close[(std::size_t)i] = j + 1, close[(std::size_t)j] = i + 1;
                        longest_pair_ticks = std::max(longest_pair_ticks, ++together);
                    } else {
                        together = 0;
                    }
                }
            for (int i = 0; i < o.robots; ++i) {
                robot_tally &t = tally[(std::size_t)i];
                t.close_ticks = close[(std::size_t)i] ? t.close_ticks + 1 : 0;
                t.longest_close_ticks = std::max(t.longest_close_ticks, t.close_ticks);
                if (o.trace_close && t.close_ticks > 0 && t.close_ticks % (int)std::lround(5 / tick) == 0) {
                    bike *b = field[(std::size_t)i];
                    const dReal *v = dBodyGetLinearVel(b->bodies[BODY_FRAME]);
                    printf("close robot=%d other=%d t_s=%.1f close_s=%.1f entry=%d pos=%.0f,%.0f speed_fps=%.1f "
                           "recovery=%d since_advance_s=%.1f down=%d finished=%d\n",
                           i + 1, close[(std::size_t)i], (tick_count - race_start_tick) * tick, t.close_ticks * tick,
                           bike_get_gate_index(b), xyz[(std::size_t)i * 3], xyz[(std::size_t)i * 3 + 2],
                           std::hypot(v[0], v[2]), robot_recovery(b), (tick_count - b->robot_state[ROBOT_LAST_ADVANCE]) * tick,
                           rider_down(b), b->finished);
                }
            }
        }

        if (o.trace_stands)   // stands still going as the race ends
            for (int i = 0; i < o.robots; ++i)
                if (field[(std::size_t)i]) trace_stand(field[(std::size_t)i], i + 1, 0, field, &tally[(std::size_t)i], tick_count);
        int falls = 0, toppled = 0, laps_done = 0, missing = 0, gates_timed = 0, worst_lap_falls = 0, longest_close = 0;
        std::vector<race_totals::rider> riders;
        for (int i = 0; i < o.robots; ++i) {
            bike *b = field[(std::size_t)i];
            const robot_tally &t = tally[(std::size_t)i];
            if (!b) {
                riders.push_back({false, 0, -1});
                continue;
            }
            const int laps = std::min(bike_get_current_lap(b), o.laps);
            printf("robot %d number=%s falls=%d lap_falls=", i + 1, bike_get_number_text(b), t.falls);
            for (int l = 0; l < o.laps; ++l) printf(l ? ",%d" : "%d", t.lap_falls[(std::size_t)l]);
            // Falls after the last lap (a finisher riding on) count with it.
            if (t.lap_falls[(std::size_t)o.laps]) printf("+%d", t.lap_falls[(std::size_t)o.laps]);
            printf(" toppled=%d laps=%d lap_s=", t.toppled, laps);
            for (int l = 1; l <= laps; ++l) {
                if (l > 1) printf(",");
                print_seconds_or_dash(lap_ticks(b, l));
            }
            if (laps == 0) printf("-");
            const int first_gate = bike_get_gate_time(b, 0);
            printf(" first_gate_s=");
            print_seconds_or_dash(first_gate < 0 ? -1 : first_gate - race_start_tick);
            int gone = 0;
            std::string which;
            for (int n = 0; n < bike_get_gate_index(b); ++n)
                if (bike_get_gate_time(b, n) < 0) {
                    ++gone;
                    if (!which.empty()) which += ',';
                    which += std::to_string(gate_of_entry(n));
                }
            // A robot the finish caught a lap or more down has its race ended but not ridden.
            const bool lapped = b->finished && laps < o.laps;
            printf(" missing=%d gates=%s close_s=%.1f%s\n", gone, which.empty() ? "-" : which.c_str(),
                   t.longest_close_ticks * tick, lapped ? " lapped" : b->finished ? "" : " unfinished");
            falls += t.falls;
            toppled += t.toppled;
            laps_done += laps;
            missing += gone;
            gates_timed += bike_get_gate_index(b);
            longest_close = std::max(longest_close, t.longest_close_ticks);
            for (int l = 0; l <= o.laps; ++l) worst_lap_falls = std::max(worst_lap_falls, t.lap_falls[(std::size_t)l]);
            const int end = laps > 0 ? bike_get_gate_time(b, race_first_lap_gates() + race_gates_per_lap() * (laps - 1) - 1) : -1;
            riders.push_back({b->finished != 0, laps, end});
        }
        for (robot_tally &t : tally) end_stop(&t);
        print_lost_laps(field, tally, o.laps);
        const race_totals::totals sum = race_totals::tally(riders, o.laps, race_start_tick);
        const int winner = sum.winner, winner_end = sum.winner_end, last_end = sum.last_end;
        const int f_sections = first_lap_switch_count, p_sections = normal_lap_switch_count;
        printf("total robots=%d laps=%d falls=%d falls_per_robot_lap=%.2f worst_lap_falls=%d toppled=%d finished=%d "
               "missing=%d/%d lapped=%d close_s=%.1f close_pair_s=%.1f",
               o.robots, laps_done, falls, (double)falls / o.robots / o.laps, worst_lap_falls, toppled, sum.finished, missing,
               gates_timed, sum.lapped, longest_close * tick, longest_pair_ticks * tick);
        if (winner >= 0) {
            printf(" winner=%s winner_mean_lap_s=%.1f race_s=%.1f slowest_finisher_x=%.2f",
                   bike_get_number_text(field[(std::size_t)winner]), (winner_end - race_start_tick) * tick / o.laps,
                   (winner_end - race_start_tick) * tick, (double)(last_end - race_start_tick) / (winner_end - race_start_tick));
        } else {
            printf(" winner=- winner_mean_lap_s=- race_s=- slowest_finisher_x=-");
        }
        if (sum.slowest_lapped_x >= 0) printf(" slowest_lapped_x=%.2f", sum.slowest_lapped_x);
        else printf(" slowest_lapped_x=-");
        printf(" lines_first_lap_s=");
        print_seconds_or_dash(lines_ticks(o.skill, 0, f_sections));
        printf(" lines_lap_s=");
        print_seconds_or_dash(lines_ticks(o.skill, f_sections, f_sections + p_sections));
        printf(" ticks=%d\n", tick_count - race_start_tick);
        fflush(stdout);
    }

    race_headless_close();
    nftw(home, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    return status;
}
