// racing/demo.h — demos: every race kept as a ".rldemo", played back into the state history,
// skipped and rewound; the time trial's lap recording and its ghost.
//
// A demo is a text head, then a chain of packets (all integers little-endian):
//   "RL06 %d %d %d %d\n"   version 6, recorded riders, time limit (ticks), laps, start tick
//   "%s\n"                 the track folder
//   per recorded rider, in slot order:
//     "%s|%s|%s|%s|%s\n%s\n%s\n\n"   model | rider | bike | wheel | helmet texture ("" none),
//                                     race number, name, an empty line
//   packets:
//     0  u32  payload length XOR the previous packet's payload length (0 before the first)
//     4  i32  tick
//     8  u8   type: 1 rider states (n records of ordinal u8, tick i32, 39-byte frame),
//                   2 a chat or console line, 3 "erode %d", 5 one erosion packet,
//                   6 gates passed (n records of ordinal u8, gate i32, tick i32)
//     9       payload
// A recording made offline opens with an empty type-6 packet: its riders' gates are timed from
// the gates it keeps, not found again on bikes posed between states kept every 4 ticks, where a
// crossing can come out a tick early or late. Older recordings have no type 6 and are timed
// from their states; older games skip the type.
// The XORed lengths let the chain be walked back from any packet whose length is known.
// Versions 4 and 5 are read only: no name line per rider, and the body is one raw frame (26 or
// 39 bytes) per rider per tick, no packet headers.
#pragma once
#include <cstdint>
#include "platform/game_constants.h"

enum {
    DEMO_RIDERS_MAX = RIDER_SLOTS,
    DEMO_RECORD_BYTES = 44,            // ordinal, tick, frame
    DEMO_PACKET_HEAD_BYTES = 9,
    DEMO_STATES = 1, DEMO_TEXT = 2, DEMO_ERODE_LEVEL = 3, DEMO_ERODE = 5, DEMO_GATES = 6,
    DEMO_GATE_BYTES = 9,               // ordinal, gate, tick
    DEMO_LOOKAHEAD_TICKS = 64,         // playback reads this far ahead of the race
    DEMO_OLD_LOOKAHEAD_TICKS = 8,
    DEMO_PACKETS_PER_TICK = 128,
    DEMO_TICK_MAX = 1 << 30,           // stamps beyond are damaged data
    DEMO_ERODE_MAX = 102400,           // the strongest erosion the command line gives
    DEMO_BACKUPS_MAX = 100,
    DEMO_NAME_MAX = 255,
};
static_assert(DEMO_RIDERS_MAX == 160, "demo files of every version list at most 160 riders");

// Recording.
void demo_record_start(void);
void demo_record_tick(int force);
void demo_record_stop(void);
int  demo_recording(void);            // 1 while a recording is open
// Appends a text (type 2), erosion level text (type 3) or erosion (type 5) packet at the
// current tick; nothing without a recording. For the console and the network client.
void demo_record_packet(int type, const void *payload, int length);
// The name the recording is kept under when it stops ("@demos/" + name); null or "" clears it.
void demo_record_set_name(const char *name);
// The rider of the slot passed running gate number `gate`, timed at_tick. Noted whether or not a
// recording is open (the time trial's lap gate is taken just before the next lap's recording
// starts, which keeps what was taken on its first tick); the recording writes it with the tick's
// states. Called from the rider's gate passing, which may run off the main thread: a slot's
// notes are its own rider's.
void demo_record_gate(int slot, int gate, int at_tick);

// Playback.
void demo_play_set_name(const char *name);   // the demo demo_play_open reads; null for none
int  demo_play_open(void);                   // 1 on success
void demo_play_close(void);
void demo_play_tick(void);
const char *demo_play_track(void);           // the track folder of the open demo (a track-list entry)
int  demo_play_format(void);                 // the open demo's version (4, 5, 6); 0 when none
int  demo_play_rider_count(void);
// The next of the demo's riders without a slot, now playing into the slot: its model (older
// names mapped to their current ones), race number, textures (rider, helmet, bike, wheel, null
// when not installed here) and name. 0 when every rider has a slot.
int  demo_play_take_rider(int slot, const char **model, const char **number, const char *textures[4],
                          const char **name);
// Ordinal k of the demo plays into the slot (-1: nowhere).
void demo_play_map(int ordinal, int slot);
// 1 when the demo being played keeps its riders' gates (a type-6 packet was read).
int  demo_play_keeps_gates(void);
// The running gate number the slot's rider passed at the tick in the recording, or -1. Gates
// read for earlier ticks are dropped; those of later ticks wait for theirs.
int  demo_play_gate_at(int slot, int at_tick);
// The model name a recording of an older version of the game stored, as the catalogue calls it now.
const char *demo_current_model_name(const char *name);

// Moves playback by a signed number of seconds.
void demo_skip(float seconds);
// Repositions playback at the target tick without running the race (the part of a skip that
// works on the file): 1 done, 0 when the file could not be positioned.
int  demo_play_seek(int target_tick);
// Riders drop the gate times after the tick; the results are no longer final.
void demo_gate_times_back(int tick);

// The time trial, from the race step: lap counts before the step, the lap's end after it.
void time_trial_remember_laps(void);
void time_trial_tick(void);
// The player was put back before the lap gate (Start, or backing up): the run from there is
// recorded to "lastlap.rldemo", but as it is no whole lap it can never become the fastest.
void time_trial_lap_begin(void);
// 1 when the player is put back again on the tick after the last time (backing up held), its
// run up still being recorded; the run up then goes on.
int  time_trial_lap_held(void);
// A lap time from running gate f - 1 to f + p - 1, every gate between timed; 0 when one is missing.
struct bike;
int  time_trial_lap_ticks(bike *b);
