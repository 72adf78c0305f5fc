// racing/autopilot.h — the robot riders: each tick a robot keeps a path of line samples ahead of
// itself, built one gate section at a time from the learned lines of the store, and rides it
// through the bike's own controls: the start on the line, following the path, and getting going
// again when stuck.
//
// The robot's state in the bike record is laid out in racing/lines.h. Units: feet, seconds,
// radians.
#pragma once

struct bike;
struct learned_line;

// A robot's behaviour: its skill levels (0 novice, 1 amateur, 2 expert, 3 exploring) and its
// reaction to the gate drop.
struct personality {
    const char *name;
    int   skill_close, skill_leading;
    float lead_threshold;                  // seconds ahead of the second rider
    float reaction_min, reaction_max;      // seconds after the drop
};
enum { PERSONALITIES = 5 };
extern const personality personalities[PERSONALITIES];

// Axes of a bike's motion: side to the right of travel, up, and back against travel, from the
// frame body's linear velocity (side (1, 0, 0), back (0, 0, 1) at rest).
struct velocity_frame {
    float side[3], up[3], back[3];
};
void velocity_frame_of(bike *b, velocity_frame *out);

// The whole per-tick control of one robot, before its physics step.
void  autopilot_step(bike *b);
// The bike lies on its side: slower than a robot rides with a foot down, leaned over beyond
// what it can stand up from on the move. A rider still aboard (no fall) stays there until he
// puts a foot down.
int   autopilot_lying_on_side(bike *b);
// The riders' frame positions and speeds, read once for all the robots of a tick: nothing moves
// a frame between the robots' steps, and 160 robots each reading every other rider's bodies was
// the robots' largest cost. Between take and drop the robots read them from here; otherwise
// from the bodies.
void  autopilot_field_take(void);
void  autopilot_field_drop(void);
// The take in parts, around a world step: autopilot_field_begin before it lists the riders;
// autopilot_field_take_rider reads a rider as its world's step ends (on the thread that stepped
// it), and with outlooks set tells what its step and tail can change for
// autopilot_side_by_side; autopilot_field_take then reads the riders not yet read. Nothing may
// change a rider between its reading and the take's end.
void  autopilot_field_begin(int outlooks);
void  autopilot_field_take_rider(bike *b);
// The riders' steps of a tick side by side on the race's threads, between take and drop: each
// rider's step (its robot and its physics) on any thread, each rider's tail (what it learns, the
// standings) in slot order, one at a time, after its step. Every result is that of one thread
// running step and tail rider by rider in slot order, for steps that read other riders only as
// the field gives them and wait their turn before reading what tails change.
void  autopilot_side_by_side(void (*step)(bike *), void (*tail)(bike *));
// Within bike b's step, while the riders step side by side: until no lower slot's step or tail
// can still change the learned lines or the standings (the tails of the lower slots that may
// have run). Nothing otherwise.
void  autopilot_wait_turn(const bike *b);
// The robots' start draws from the game's one generator: their steps keep slot order then.
int   autopilot_starting(void);
// The launch from the start line, seconds after it began: the clutch comes in over 0.25 s
// while the rider keeps the bike upright and the fork straight.
void  autopilot_launch(bike *b, float seconds);
// Moves the look-ahead index on by at most one sample.
void  autopilot_advance(bike *b);
// Picks a line for the robot's next section and appends it, when one is due. 1 when appended.
int   autopilot_pick(bike *b);
// 0 when the robot's next step cannot come to pick a line (nor wait its turn to); 1 when it may.
int   autopilot_pick_due(bike *b);
// Appends a line to the robot's path, joined smoothly to what the path holds. first: the race's
// first pick, which sets the look-ahead index and the stall clock.
void  autopilot_append(bike *b, const learned_line *line, int first);
// The skill a robot races with now: its personality's, by its lead over the second rider.
int   autopilot_skill(bike *b);
// Getting going again while the recovery counter is above 0.
void  autopilot_recover(bike *b);
// The nearest other rider that a recovering robot gives way to, or null: within 8 ft and in
// its way (ahead within 3.5 ft of its heading, or tangled within 4 ft unless fallen beside or
// behind it), and further along the course (more gates passed, then further past its next gate
// along the gate's direction, then the lower rider slot); never one that has finished. Of riders
// down ahead within 3.5 ft of its heading, one within 4 ft is given way to whatever the order and
// one further off never (the recovery rides round it).
// distance: the horizontal distance between frames.
bike *autopilot_rider_in_the_way(bike *b, float *distance);
// The nearest rider moving alongside that this robot falls back behind, or null: ahead of its
// frame by -4 to 8 ft and within 5 ft across its heading, riding faster than 10 ft/s, not down,
// not finished, and going first by the order above.
bike *autopilot_rider_alongside(bike *b);
// Whether an upright rider, not finished, is close ahead of the robot's frame (up to 15 ft, within
// 3.5 ft of its heading) moving on at more than 1.5 ft/s along it: the robot is held in a queue.
int   autopilot_held_in_queue(bike *b);

// Normal path following.
void  autopilot_follow(bike *b);
// What set a following robot's target speed at its last step, for tools that trace the robots:
// the path's own speed, the target after each rule that lowered it (bits of autopilot_why_*),
// and the riders those rules held it behind (slots, -1 for none). Kept per rider slot; read it
// between steps.
enum {
    AUTOPILOT_WHY_OFF_LINE = 1, AUTOPILOT_WHY_AHEAD = 2, AUTOPILOT_WHY_IN_THE_WAY = 4, AUTOPILOT_WHY_ALONGSIDE = 8,
    AUTOPILOT_WHY_GRIP = 16, AUTOPILOT_WHY_FALLEN = 32, AUTOPILOT_WHY_QUEUE = 64, AUTOPILOT_WHY_STALLED = 128
};
struct autopilot_why {
    int tick;          // the tick of its last following step
    int rules;         // AUTOPILOT_WHY_* bits of the rules that lowered the target
    float path_speed;  // ft/s the path asked for
    float target;      // ft/s the robot aimed at in the end
    int ahead, in_the_way, alongside;   // rider slots, -1 for none
    float apart;       // ft to the rider in the way
};
const autopilot_why *autopilot_last_why(const bike *b);
// Throttle, brakes and clutch toward the target speed (ft/s).
void  autopilot_speed_control(bike *b, float speed, float target);
// The signed radius (ft, positive turning right) of the turn that reaches the aim point; R is
// the radius the present lean holds.
float autopilot_aim_radius(bike *b, const float aim[3], const velocity_frame *frame, float R);
// The corners (x, z) of a rectangle from (side a1, back b1) to (side a2, back b2) about p.
void  autopilot_footprint(float corners[4][2], const float p[3], const velocity_frame *frame, float a1,
                          float b1, float a2, float b2);
// Whether two footprints overlap (share some area); never when a corner is not a number.
int   autopilot_footprints_cross(const float a[4][2], const float b[4][2]);
// The target speed lowered for another rider ahead.
float autopilot_neighbour_speed(bike *b, float R, const velocity_frame *frame, float speed, float target,
                                bike *other);
