// terrain/lines_stamp.h — which robot lines were ridden on ground the editor has since reshaped.
//
// The editor's save, when it writes heights other than the ones loaded, lists in the track's
// "ground_edits" the lines files the folder holds then, each with the RIPEMD-160 digest of its
// bytes:
//
//   "%s %s\n"      lines file name ("lines_novice", ...), 40 lower-case hex digits
//
// A lines file still holding those bytes was learned on the ground before the edit. Lines
// written later (learned again, or made by the generators) have other bytes and are not listed.
// The lines files themselves are left as they are.
#pragma once

// Writes "ground_edits" for the loaded track: 1 written (or nothing to list), 0 when it failed.
int lines_stamp_write(void);
// 1 when the loaded track's lines file NAME is listed in "ground_edits" with its present bytes.
int lines_stamp_stale(const char *name);
