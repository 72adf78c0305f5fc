// editor/editor.h — the track editor as the shell and the track code reach it.
#pragma once

struct display;
struct terrain_field;

void editor_draw(void);
int  editor_key(int code, int pressed);   // non-zero when the editor handled the event
void editor_tick(void);                   // applies the current tool while a button is held
void editor_release(void);
void editor_setup_track(display *d, terrain_field *field);
// With "--editor", every track loaded is set up for editing and released with the editor's
// state (terrain/track_load.h); start-up calls it, after the racing's listeners.
void editor_register(void);
