// racing/gate_passing.h — the robot riders' share of a rider's gate passing, called from
// autopilot_learn (racing/gate_passing.cpp) at its place in each tick.
#pragma once

struct bike;
struct timing_gate;

// The track gate of running gate number g of the race's sequence: the first lap's entries, then
// the normal lap's over and over; null when the entry names no gate.
const timing_gate *sequence_gate(int g);

// 1 when autopilot_learn, run for the rider after its next physics step, can change nothing but
// the rider's own path samples: no mishap to note and no gate within reach of being passed.
// 0 when it might time a gate, finish the rider, change the standings or the learned lines.
int  autopilot_learn_quiet(bike *b);

void learn_sample(bike *b);                  // every 32 ticks: a human rider's path sample
void learn_mishap(bike *b);                  // a mishap was just noticed: a robot's line fails
void learn_gate_spoil(bike *b);              // before a gate is taken: a mishap spoils the section
void learn_section_end(bike *b, int gate, int u);   // the gate is timed: lines offered or tested
void learn_roll_out(bike *b);                // a robot has finished: it slows down to the path's end
