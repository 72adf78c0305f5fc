// graphics/missing_files.h — what the player is told about texture and model files that are
// named but not there. While a load is under way (a window the loader opens and closes), the
// first few missing files of each kind are named and the rest counted into one total at the
// close; outside a load each missing file is named once, however often it is asked for.
// Game thread only.
#pragma once

enum missing_kind { MISSING_TEXTURE, MISSING_MODEL, MISSING_KINDS };

// Missing files named per kind in one load before the rest are only counted.
enum { MISSING_NAMED_PER_LOAD = 4 };

// Says that name (of that kind) could not be opened, as "Warning: missing texture file NAME"
// (or model), or as line when it is not null. A name said before in the same window (or since
// the last window, outside one) says nothing again. Never allocates.
void missing_file_note(int kind, const char *name, const char *line);

// Opens a load's window: the counts start at 0 and every name may be said again.
void missing_files_open(void);
// Closes it: for each kind with more missing than were named, one line with the total, naming
// what was loaded ("track 'Flat Out'"). Names may be said again afterwards.
void missing_files_close(const char *what);
