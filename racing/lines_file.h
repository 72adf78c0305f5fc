// racing/lines_file.h — the robots' learned lines of a track, one text file per skill level in
// the track's folder: "lines_novice", "lines_amateur", "lines_expert".
//
//   "ct03 %d\n"                             sections (first-lap + lap sections of the gates)
//   per section: "%d\n"                     lines that follow (slots holding samples)
//   per line:    "%d %d %d %d %d %d %d %d %d\n"
//                sample count, section time, two-section time, tested count, best section
//                time, best two-section time, section time sum, two-section time sum, failures
//                (times in ticks)
//   per sample:  "[%f %f %f] %f %f\n"       x y z (ft), speed (ft/s, negative in the air), lean
//
// Line ids and the ticks lines were last picked are not kept.
#pragma once

struct data_stream;
struct learned_line;

// The skill level whose lines the store holds (0 novice, 1 amateur, 2 expert); -1 none.
extern int lines_skill;

// Reads one line from s into slot (null: read and drop it). 1 when the line parsed (a slot
// whose line held a number that is not finite is left empty); 0 when it did not (fewer than the
// nine integers, or fewer samples than its count): nothing after it can be trusted.
int  lines_read_line(data_stream *s, learned_line *slot);
// What lines_load found.
enum {
    LINES_NO_LAPS = -1,         // the track has no lap list to hold lines
    LINES_NONE = 0,             // no file
    LINES_LOADED = 1,           // at least one line
    LINES_OTHER_SECTIONS = 2,   // a file for another section count: nothing loaded
    LINES_EMPTY = 3,            // a file holding no line (or none that could be read)
};
// Empties every slot of the store and loads the skill level's file into it; the level is
// remembered. A file cut short loads what it could.
int  lines_load(int skill);
// What a track maker needs to hear once robots are to ride on what lines_load found (its
// result given): no lines, lines for another section count, a section without a line, lines
// learned before the ground was edited, a checkpoint far from every line. Each is one console
// line.
void lines_report(int skill, int loaded);
// Why the robots will stand at the gate this race, as lines_report said it; "" when they have
// lines to ride (cleared by lines_load).
const char *robots_stand_reason(void);
// What the track's timing gates lack for a race, said on the console at its start: no gates or
// laps (no lap is timed, robots stand), no start places (everyone starts side by side at the
// ground's middle), laps listed against the gates' directions. 1 when something was said
// (robots_stand_reason has what stops the robots). Run after lines_load.
int  race_gates_report(void);
// How far (ft, in x/z) the gate's centre is from the nearest line of the store; -1 without lines.
float lines_gate_distance(int gate);
// A checkpoint further than this beyond its reach from every line is off the robots' course.
enum { GATE_FAR_FT = 40 };
int  lines_current(void);   // 1 while a skill level's lines are held
// Writes the held level's file, when learning is on and a track is loaded. A complete file or
// none: the old one stays until the new one is written.
void lines_save(void);
// Frees every line and empties its slot; the level is forgotten.
void lines_free(void);
