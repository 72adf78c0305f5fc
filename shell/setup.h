// shell/setup.h — the bike setup: the setup widgets, their "key=value" lines (inside "@config"
// and in setup files), the stability presets and the values they hand a bike.
#pragma once
#include "shell/widget_values.h"

struct data_stream;

enum setup_slider_index {
    // Stability and its fifteen advanced values, in preset-table order after STABILITY.
    SETUP_STABILITY,
    SETUP_LEVELING,
    SETUP_ROLL_DAMPING,
    SETUP_ROLL_LIMIT_ANGLE,        // degrees
    SETUP_ROLL_LIMIT_FACTOR,
    SETUP_STEERING_DAMPING,
    SETUP_STEERING_STRENGTH,
    SETUP_MAX_STEERING_FORCE,
    SETUP_DIRECT_STEERING,
    SETUP_SLOW_DAMPING_SPEED,
    SETUP_SLOW_DAMPING_FACTOR,
    SETUP_LAND_DAMPING_FALLOFF,
    SETUP_LAND_DAMPING_FACTOR,
    SETUP_FULL_LOCK_SPEED,
    SETUP_RESTRICTED_LOCK_SPEED,
    SETUP_RESTRICTED_LOCK,         // degrees
    // Drivetrain, suspension and rider.
    SETUP_AUTO_CLUTCH_RPMS,
    SETUP_BRAKE_TORQUE,
    SETUP_REAR_BRAKE_TORQUE,
    SETUP_MAX_DAB_SPEED,           // mph
    SETUP_FRONT_SPROCKET,
    SETUP_REAR_SPROCKET,
    SETUP_FORK_COMPRESSION,
    SETUP_FORK_SLOW_COMPRESSION,
    SETUP_FORK_REBOUND,
    SETUP_FORK_SLOW_REBOUND,
    SETUP_FORK_SPRING_RATE,
    SETUP_FORK_PRELOAD,
    SETUP_FORK_OIL_LEVEL,
    SETUP_SHOCK_COMPRESSION,
    SETUP_SHOCK_SLOW_COMPRESSION,
    SETUP_SHOCK_REBOUND,
    SETUP_SHOCK_SLOW_REBOUND,
    SETUP_SHOCK_SPRING_RATE,
    SETUP_SHOCK_PRELOAD,
    SETUP_RIDER_YSPRING,
    SETUP_RIDER_YDAMPING,
    SETUP_RIDER_ZSPRING,
    SETUP_RIDER_ZDAMPING,
    SETUP_RIDER_MASS_DISTRIBUTION,
    SETUP_SLIDER_COUNT
};

enum setup_choice_index {
    SETUP_ARCADE,
    SETUP_FRONT_BRAKE,
    SETUP_REAR_BRAKE,
    SETUP_STOP_WHEELIES,
    SETUP_AUTO_SHIFT,
    SETUP_AUTO_DAB,
    SETUP_AUTO_ALIGN,
    SETUP_STICKY_DAB,
    SETUP_REVERSE_STEERING,
    SETUP_LEAN_INDICATOR,
    SETUP_CHOICE_COUNT
};

enum setup_graphics_index { SETUP_RIDER_GEAR, SETUP_HELMET, SETUP_BIKE_GRAPHICS, SETUP_WHEELS, SETUP_GRAPHICS_COUNT };

enum { SETUP_LINE_COUNT = 57, SETUP_STABILITY_ROWS = 15, SETUP_WANTED_BYTES = 1024 };

extern menu_choice     setup_bike;
extern menu_text_field setup_name;     // at most 63 characters
extern menu_text_field setup_number;   // at most 3 characters
extern menu_slider     setup_sliders[SETUP_SLIDER_COUNT];
extern menu_choice     setup_choices[SETUP_CHOICE_COUNT];
// "Riding Gear", "Helmet", "Bike Graphics", "Wheel Graphics": items are the graphics variants
// gathered at start-up; the wanted buffers hold what a setup line asked for.
extern menu_choice     setup_graphics[SETUP_GRAPHICS_COUNT];
extern char            setup_wanted_graphics[SETUP_GRAPHICS_COUNT][SETUP_WANTED_BYTES];
// Set when the player changes the bike, name, number or graphics; the online client reads and
// clears it to send the rider's details again.
extern int             setup_changed;

// What the setup hands a bike (bike/apply_setup.h bike_apply_setup): the widgets' values in
// the bike's own units.
struct setup_values {
    float leveling, roll_damping;
    float roll_limit_angle_rad, roll_limit_factor;
    float steering_damping, steering_strength, max_steering_force;
    int   arcade, front_brake_aid, rear_brake_aid;
    int   stop_wheelies;   // the bike's mode: 0 none, 3 both wheels, 2 the front only
    int   auto_shift, auto_dab, auto_align;
    float direct_steering, slow_damping_speed, slow_damping_factor;
    float land_damping_falloff, land_damping_factor;
    float full_lock_speed, restricted_lock_speed, restricted_lock_rad;
    float auto_clutch_rpms, brake_torque, rear_brake_torque;
    float max_dab_speed_fps;
    float front_sprocket, rear_sprocket;
    // Damping coefficients are factors on the bike's own (0.25..4); slow ones offsets (-1..1);
    // springs, preloads and the oil level shares of the bike's range (0..1).
    float fork_compression, fork_slow_compression, fork_rebound, fork_slow_rebound;
    float fork_spring_rate, fork_preload, fork_oil_level;
    float shock_compression, shock_slow_compression, shock_rebound, shock_slow_rebound;
    float shock_spring_rate, shock_preload;
    float rider_vertical_spring, rider_forward_spring;
    float rider_vertical_damping, rider_forward_damping;
    float mass_distribution;
};

// The catalogue's bike names for the "Bike" choice (fills at most capacity, returns the
// count); the bike catalogue registers it at start-up (bike_catalogue_register).
extern int (*setup_bike_names_hook)(const char **names, int capacity);

// Every setup widget back to its default (the stability-100 preset, "yz250f(2017)").
void setup_init(void);
void setup_select_bike(const char *model);        // the "Bike" choice
int  setup_stability(void);                       // the stability slider, truncated

// 1 when key is a setup key, whether or not the value was usable; 0 otherwise.
int  setup_set(const char *key, const char *value);
void setup_write(data_stream *s);
// Sets the fifteen advanced stability sliders from the presets; returns the lower anchor 0..4.
int  setup_set_defaults(int stability);
// The setup widgets as a bike takes them, "Arcade" as the player chose it.
setup_values setup_values_now(void);
// 1 when a bike whose frame moves at speed_fps may take the setup now; otherwise 0, and the
// mechanic complains when the last refusal was less than 10 s before now_seconds.
int  setup_may_apply(float speed_fps, double now_seconds);

// Text of the selected item, "" when there is none.
const char *choice_item_text(const menu_choice *choice);
