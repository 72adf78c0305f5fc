// racing/gate_passing.h — the robot riders' share of a rider's gate passing, called from
// autopilot_learn (racing/gate_passing.cpp) at its place in each tick.
#pragma once

struct bike;
struct timing_gate;

// The track gate of running gate number g of the race's sequence: the first lap's entries, then
// the normal lap's over and over; null when the entry names no gate.
const timing_gate *sequence_gate(int g);

// What autopilot_learn, run for the rider after its next physics step, may do beyond keeping the
// rider's own path samples: pass a gate (time it, move the gate index on, perhaps finish the
// rider, offer or credit a line, update the standings), or note a mishap (count it against the
// robot's lines). 0 when neither.
enum { LEARN_MAY_PASS = 1, LEARN_MAY_NOTE_MISHAP = 2 };
int  autopilot_learn_outlook(bike *b);

void learn_sample(bike *b);                  // every 32 ticks: a human rider's path sample
void learn_mishap(bike *b);                  // a mishap was just noticed: a robot's line fails
void learn_gate_spoil(bike *b);              // before a gate is taken: a mishap spoils the section
void learn_section_end(bike *b, int gate, int u);   // the gate is timed: lines offered or tested
void learn_roll_out(bike *b);                // a robot has finished: it slows down to the path's end
