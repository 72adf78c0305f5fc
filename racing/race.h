// racing/race.h — the race as the program's top and the presentation reach it: the per-tick race
// step and the race reset, with the rider slots and the race clock it keeps in the shell's
// headers below.
#pragma once

#include "shell/race_clock.h"    // the tick, the race's start and laps, the erosion level
#include "shell/rider_slots.h"   // the slots' bikes and controllers, the viewed slot, standings
#include "shell/server_state.h"  // the server's rules and the joined servers' names
#include "terrain/lap_gates.h"   // the track's lap: first-lap and per-lap gate counts

struct bike;

void race_step(void);
// Sets the bike's turn to wait on within a rider's step (bike_step_turn) to the robots' field
// turn: the riders' steps run side by side only with it set. hooks_install calls it.
void race_step_register(void);
// How a race is run, besides who rides it. Named fields, so that laps cannot land in the time
// limit unnoticed; a field left out is 0.
struct race_terms {
    int playback = 0;           // 1: the riders replay the demo opened for playback
    int record = 0;             // 1: the race is recorded as a demo
    int time_limit_ticks = 0;   // 0: none; with a limit the race runs until it is up, whatever the laps
    int laps = 0;
    int skill = 0;              // the robots' skill level and the lines they learn at it
};
// participants: RIDER_SLOTS codes or null (the time trial). 1 on success, 0 when the track could
// not be loaded (the bikes are freed by then).
int  reset_race(const int *participants, const race_terms &terms);
// What the last reset_race was handed: its participants (all empty for a time trial) and
// playback flag, so that a race can be run again with the same line-up.
extern int race_lineup_codes[RIDER_SLOTS];
extern int race_lineup_playback;
// Frees every slot's bike and engine voice and empties the standings (race reset, shutdown).
void race_bikes_free(void);
// A remote slot's bike made anew mid-race from the slot's rider info (a new rider in it).
void race_remake_remote_rider(int slot);
extern char rider_names[RIDER_SLOTS][64];
extern int  track_reload_requested;   // the next reset loads the track again
void reset_player_position(void);
int  rider_is_hidden(int slot);
int  race_is_time_trial(void);
// Bytes of a demo packet of that kind: 26 for kind 4, 39 (one bike frame) for 5, else 0.
int  demo_packet_size(int kind);
const char *rider_number_text(int slot);   // the slot's bike's number; null without a bike
void series_record_round(void);

// Learned lines of the robots.
int  lines_current(void);
void lines_save(void);
void lines_free(void);

// Demos.
int  demo_play_open(void);                  // 1 on success
void demo_play_set_name(const char *name);  // the demo demo_play_open reads
const char *demo_play_track(void);          // the played demo's track folder
void demo_play_close(void);                 // playback stream closed, position 0
void demo_record_stop(void);
void demo_skip(float seconds);              // negative skips back

// The network client.
extern int  net_socket;      // -1 while offline
extern int  server_tick;
extern int  race_slot;       // the local rider's race slot online, NO_RIDER without one
void net_update(void);
void net_disconnect(void);   // sends the disconnect packet, closes the socket, resets the session
void net_cleanup(void);
void net_set_connect_address(const char *address);   // null: no connect address
int  net_connecting(void);   // non-zero while a connect address is set
int  net_no_arcade_rule(void);   // 1 while the server's "no_arcade" rule is in force
// Pushes the player's setup (shell/setup.h) into the bike whole, the "no_arcade" rule over the
// player's "Arcade"; refuses while the bike moves (returns 0).
int  apply_setup(bike *b);
int  fixed_files_check(void);
// The round trip to the server of a slot's packets, in ticks, as the client measures it.
int  net_round_trip_ticks(int slot);

// What the track loader, the statues, the roost and the erosion reach of the race, through the
// hooks the program's top sets (shell/main/hooks.cpp).
#include "platform/array.h"

// Statues near a rider: 8 x 8 cells of statue indices (int), made fresh by every track load
// (racing/object_grid.h).
extern growable_array object_grid[64];
void object_grid_insert(int statue_index);

// The flying-dirt particles: each of the 2000 owns one billboard, reserved by every track load.
enum { PARTICLE_POOL = 2000 };
void particle_set_billboard(int node, int billboard);
// Launches one particle drawn in the style of a tile's roost type; null when the pool is empty.
struct particle_node;
struct roost_type;
particle_node *particle_spawn(const float position[3], const float velocity[3], const roost_type *style);

// Online: queues an erosion message for the server; offline: straight into the erosion queue.
void net_send_erosion(const unsigned char *bytes, int length);
// Sends on every packet of the erosion outbox (terrain/erosion.h), in order, and empties it.
void net_send_erosion_outbox(void);

#include "terrain/learned_line.h"   // line_sample, learned_line
