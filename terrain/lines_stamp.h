// terrain/lines_stamp.h — which robot lines were ridden on ground the editor has since reshaped.
//
// The editor's save, when it writes heights other than the ones loaded, lists in the track's
// "ground_edits" the lines files the folder holds then, each with the RIPEMD-160 digest of its
// samples (the bytes of its lines that begin with '['):
//
//   "%s %s\n"      lines file name ("lines_novice", ...), 40 lower-case hex digits
//
// A lines file still holding those samples was learned on the ground before the edit; a race
// that only rewrites the lines' counters leaves it so. Lines learned later (or made by the
// generators) have other samples and are not listed. A stamp written before the samples'
// digest holds the digest of the whole file, and matches a file still holding those bytes.
// The lines files themselves are left as they are.
#pragma once

// Writes "ground_edits" for the loaded track: 1 written (or nothing to list), 0 when it failed.
int lines_stamp_write(void);
// 1 when the loaded track's lines file NAME is listed in "ground_edits" with its present bytes.
int lines_stamp_stale(const char *name);
