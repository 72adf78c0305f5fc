// shell/main/startup.h — the program from its first line to its last: start-up in a fixed
// order, the frame loop, shutdown in a fixed order.
#pragma once
#include "shell/run_records.h"

struct display;
enum { WINDOW_SIDE_MIN = 64 };   // window sides below this from the settings mean 640 x 480
// Opens the game's window from the settings (video_mode, xres, yres) and the options; when that
// fails, says so and tries a 640 x 480 window once. Null when neither opens.
display *main_window_open(void);

// Start-up's steps that a benchmark drawing as the game draws takes too, in this order:
// the settings as a first start has them (before the settings file is read), the render options
// they give (before the window opens), and a new GL context made ready as the game's window is:
// the driver's capabilities probed and logged, the shaders built where the settings ask and the
// driver can, the fixed state the game draws in, the fonts and the HUD's textures.
void startup_settings_default(void);
void startup_render_options(void);
void startup_gl_setup(void);

// The whole program; returns the process exit code.
int rutline_main(int argc, char **argv);
// The shutdown order, from the frame loop or from a failed start. Returns 0.
int shutdown_run(void);
