// Saving every editable file of the track. Each writer goes through a temporary name and runs
// whatever the ones before it did; a failure keeps the unsaved mark, so the quit page still warns.
#include "editor/editor_state.h"
#include "data/console.h"
#include "terrain/field.h"
#include "terrain/lines_stamp.h"
#include "terrain/statues.h"
#include "terrain/terrain_io.h"
#include "terrain/timing_gates.h"
#include <cstdio>
#include <cstring>

int editor_save_track(void)
{
    if (!g_editor.active) return 0;
    terrain_field *t = g_editor.terrain;
    int ok = billboards_save();
    // A "timing_gates" the loader could not take whole is kept as it is: writing what was read
    // would drop every gate and lap after the damage.
    const int kept = timing_gates_refused;
    if (kept) console_print("Kept 'timing_gates' as it was: it could not be read whole (mend it by hand)");
    else ok &= timing_gates_save();
    // Robot lines in the folder were ridden on the heights as loaded: once others are written,
    // the race says those lines are stale.
    const long cells = (long)t->grid_dim * t->grid_dim;
    const int reshaped = memcmp(t->heights, t->loaded_heights, sizeof(float) * (std::size_t)cells) != 0;
    ok &= terrain_save(t);
    if (ok && reshaped) ok &= lines_stamp_write();
    ok &= statues_save();
    ok &= editor_save_edinfo();
    // Damaged statues, billboards and decals lines were written back as they stood.
    const int damaged = kept_lines_count(&billboards_kept) + kept_lines_count(&statues_kept) +
                        kept_lines_count(&t->decals_kept);
    // A file holding a damaged line too long to keep was left as it was, so the edits to its
    // objects are not on the disk: that is no save, and the unsaved mark stays.
    char whole[64] = "";
    const struct { const kept_lines *kept; const char *name; } files[] = {
        {&billboards_kept, "billboards"}, {&statues_kept, "statues"}, {&t->decals_kept, "decals"}};
    for (const auto &f : files)
        if (f.kept->lost)
            snprintf(whole + strlen(whole), sizeof whole - strlen(whole), "%s'%s'", whole[0] ? ", " : "", f.name);
    if (ok && whole[0]) {
        static char status[160];   // the status line keeps the pointer
        snprintf(status, sizeof status, "Not saved: %s left as it was, a damaged line too long to keep (mend it by hand)",
                 whole);
        editor_set_status(status);
        return 0;
    }
    if (ok) {
        t->change_flags &= ~CHANGE_UNSAVED;
        static char status[96];   // the status line keeps the pointer
        if (damaged)
            snprintf(status, sizeof status, "Saved, %d damaged line%s kept as written%s", damaged,
                     damaged == 1 ? "" : "s", kept ? ", timing_gates kept" : "");
        else
            snprintf(status, sizeof status, "%s", kept ? "Saved, timing_gates kept: unreadable" : "Saved!");
        editor_set_status(status);
    } else {
        editor_set_status("Save failed!");
    }
    return ok;
}
