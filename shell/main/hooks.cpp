// Each module's own registration, in one place so that a program cannot leave one out.
#include "shell/main/hooks.h"
#include "shell/loading.h"
#include "bike/bike_worlds.h"
#include "bike/catalogue.h"
#include "racing/object_grid.h"
#include "racing/particles.h"
#include "racing/race.h"
#include "editor/editor.h"
#include "shell/main/console_commands.h"

void hooks_install(void)
{
    loading_register();
    bike_catalogue_register();
    bike_worlds_register();
    race_step_register();
    // Track loads reach the object grid before the editor, and release them the other way round.
    object_grid_register();
    particles_register();
    editor_register();
    console_commands_register();
}
