// The display: its record, opening and closing, the OpenGL context and the frame bracket, and
// what the window procedure does with size, activation and mode-change messages.
#include "platform/display_internal.h"
#include "platform/log.h"
#include "platform/platform_options.h"
#include "platform/os/os_video.h"
#include <pthread.h>
#include <cstdlib>
#include <cstring>

// Set on the first open, so the threaded option is read once per process and every later open
// reuses the stored value.
static int g_options_read;
static int g_threaded_option;

// The title is copied into the same calloc block just behind the record, so free(d) releases both;
// calloc leaves every flag, size and pointer at 0 or null until the open sets it.
display *kubl_display_alloc(const char *title)
{
    if (!title) title = "";
    size_t title_size = strlen(title) + 1;
    display *d = (display *)calloc(1, sizeof(display) + title_size);
    if (!d) return nullptr;
    d->title = (char *)(d + 1);
    memcpy(d->title, title, title_size);
    d->frame_mutex = kubl_mutex_create();
    d->queue_mutex = kubl_mutex_create();
    // If either mutex could not be made, the half-built record is released through
    // kubl_display_free.
    if (!d->frame_mutex || !d->queue_mutex) {
        kubl_display_free(d);
        return nullptr;
    }
    d->opening_thread = (unsigned long)pthread_self();
    return d;
}

// Closes the mutexes and axis names before the single free that also takes the title copy with it.
void kubl_display_free(display *d)
{
    if (!d) return;
    kubl_mutex_close(d->frame_mutex);
    kubl_mutex_close(d->queue_mutex);
    kubl_axis_names_free(d);
    free(d);
}

void kubl_set_suspended(display *d, int suspended)
{
    // kubl_gl_frame_begin holds frame_mutex until kubl_gl_frame_end, so a change of suspension
    // waits for a frame being drawn to finish.
    kubl_mutex_lock(d->frame_mutex);
    d->suspended = suspended;
    kubl_mutex_unlock(d->frame_mutex);
}

void kubl_foreground_window(display *d)
{
    if (os_window_raise(d)) kubl_log_printf("Foregrounded\n");
    else kubl_log_printf("SetForegroundWindow failed\n");
}

int kubl_create_window(display *d)
{
    d->window_thread = (unsigned long)pthread_self();
    int width = d->width, height = d->height;
    // A zero width or height takes the desktop mode's size, or 640x480 when that cannot be read;
    // the size is written back so the record holds the real request.
    if (width == 0 || height == 0) {
        kubl_registry_mode_size(&width, &height);
        d->width = width;
        d->height = height;
    }
    int fullscreen = d->open_fullscreen;
    // A fixed window cannot be resized by the user; the others can.
    if (!os_window_create(d, width, height, 0, d->mode_switching && !fullscreen)) return 0;
    // fullscreen_active stays 0 while the mode switches and the window is shown, and becomes 1
    // only afterwards.
    if (fullscreen) {
        d->fullscreen_active = 0;
        kubl_switch_display_mode(d, width, height);
        os_window_show(d, 1);
        d->fullscreen_active = 1;
    } else {
        os_window_show(d, 0);
    }
    kubl_foreground_window(d);
    return 1;
}

// Each step first checks that its part exists, so this also unwinds a display whose window was
// never made.
void kubl_destroy_window(display *d)
{
    kubl_axis_names_free(d);
    if (d->devices) {
        kubl_log_printf("Closing input devices\n");
        kubl_devices_close(d);
    }
    if (d->window) {
        kubl_log_printf("Destroying window\n");
        os_window_destroy(d);   // gives the screen back its desktop mode when fullscreen
        kubl_log_printf("Window shutdown complete\n");
    }
}

display *kubl_display_open(const char *title, int width, int height, int flags,
                           const kubl_gl_request *gl)
{
    display *d = kubl_display_alloc(title);
    // Building the mode list brings the video system up and keeps it up, so the window below
    // reconnects to the same server.
    kubl_display_modes();
    if (!g_options_read) {
        g_options_read = 1;
        g_threaded_option = kubl_option_bool("threaded", 0);
    }
    // Every window's opening lists the options it opens with, the first's and a later one's alike.
    kubl_log_printf("Options:\n");
    kubl_log_printf("%10s [%s]\n", "threaded:", g_threaded_option ? "on" : "off");
    if (g_threaded_option)
        kubl_log_printf("The option threaded is ignored: the window and its events stay on "
                        "the thread that opens the display\n");
    if (!d) return nullptr;
    if (!os_video_init()) {
        kubl_log_error("Can't start the video system\n");
        kubl_display_free(d);
        return nullptr;
    }
    d->width = width;
    d->height = height;
    // The low byte holds the colour depth: flags 0x220 gives colour_bits 32, fullscreen on and
    // mode switching on; adding 0x100 turns mode switching off.
    d->colour_bits = flags & 0xFF;
    d->mode_switching = !(flags & KUBL_OPEN_FIXED);
    d->open_fullscreen = (flags & KUBL_OPEN_FULLSCREEN) != 0;
    d->threaded = 0;
    // These wants are set before kubl_create_window runs, since the window's creation fixes the
    // pixel format.
    if (gl) {
        d->want_gl = 1;
        d->alpha_bits = gl->alpha_bits;
        d->depth_bits = gl->depth_bits;
        d->stencil_bits = gl->stencil_bits;
        d->accum_bits = gl->accum_bits;
    }
    // A failed window is undone in reverse order: window parts, record, then the video system
    // taken by os_video_init.
    if (!kubl_create_window(d)) {
        kubl_destroy_window(d);
        kubl_display_free(d);
        os_video_quit();
        return nullptr;
    }
    // Axis names are collected only between begin and end, while the input and cursor devices
    // open.
    kubl_axis_names_begin(d);
    kubl_dinput_open(d);
    kubl_cursor_device_open(d);
    kubl_axis_names_end(d);
    kubl_alias_add("cursor-left", "Mouse Left");
    kubl_alias_add("cursor-middle", "Mouse Middle");
    kubl_alias_add("cursor-right", "Mouse Right");
    return d;
}

void kubl_display_close(display *d)
{
    if (!d) return;
    // closing is set before the window goes; kubl_display_modes_release comes last and gives up
    // the video hold taken when the mode list was built.
    d->closing = 1;
    kubl_destroy_window(d);
    kubl_display_free(d);
    os_video_quit();
    kubl_display_modes_release();
}

// The GL windows open, oldest first. The game has one; a second (a test's, a mode change's) lives
// beside it for a while, and closing it must not leave the first without its context.
static struct {
    display *open[8];
    int count;
} g_gl_windows;

static void gl_windows_add(display *d)
{
    // Only the first eight GL windows are recorded; a ninth is not.
    if (g_gl_windows.count < (int)(sizeof g_gl_windows.open / sizeof g_gl_windows.open[0]))
        g_gl_windows.open[g_gl_windows.count++] = d;
}

static void gl_windows_remove(display *d)
{
    for (int i = 0; i < g_gl_windows.count; ++i)
        if (g_gl_windows.open[i] == d) {
            // Shifting the later entries down keeps the array oldest first, so the last entry is
            // always the newest window still open.
            for (int k = i + 1; k < g_gl_windows.count; ++k) g_gl_windows.open[k - 1] = g_gl_windows.open[k];
            --g_gl_windows.count;
            return;
        }
}

display *kubl_gl_window_open(const char *title, int width, int height, int flags, int alpha_bits,
                             int depth_bits, int stencil_bits, int accum_bits)
{
    kubl_gl_request request{alpha_bits, depth_bits, stencil_bits, accum_bits};
    // The display is opened first and the GL record added after; every failure below closes the
    // whole display and returns null.
    display *d = kubl_display_open(title, width, height, flags, &request);
    if (!d) return nullptr;
    d->gl = (kubl_gl_record *)calloc(1, sizeof *d->gl);
    if (!d->gl) {
        kubl_display_close(d);
        return nullptr;
    }
    // The window system picked the pixel format when it made the window for these wants.
    kubl_log_printf("Choosing pixel format\n");
    d->gl->pixel_format = os_window_pixel_format(d);
    if (!d->gl->pixel_format) {
        kubl_log_printf("No suitable pixel formats found\n");
        free(d->gl);
        d->gl = nullptr;
        kubl_display_close(d);
        return nullptr;
    }
    kubl_log_printf("Setting pixel format %d\n", d->gl->pixel_format);
    kubl_log_printf("Creating OpenGL context\n");
    if (!os_gl_context_create(d)) {
        kubl_log_printf("Couldn't create OpenGL context\n");
        free(d->gl);
        d->gl = nullptr;
        kubl_display_close(d);
        return nullptr;
    }
    gl_windows_add(d);
    return d;
}

void kubl_gl_window_close(display *d)
{
    if (!d) return;
    // Read before the record is freed, since the fallback below depends on whether this window had
    // a context.
    const bool had_context = d->gl && d->gl->context;
    gl_windows_remove(d);
    if (d->gl) {
        kubl_log_printf("Deleting OpenGL context\n");
        os_gl_context_delete(d);
        free(d->gl);
        d->gl = nullptr;
    }
    kubl_display_close(d);
    // Deleting the context left none current: the newest window still open draws on.
    if (had_context && g_gl_windows.count > 0) os_gl_make_current(g_gl_windows.open[g_gl_windows.count - 1]);
}

int kubl_gl_make_current(display *d)
{
    // 0 for a null display or one opened without OpenGL.
    return d && d->gl ? os_gl_make_current(d) : 0;
}

frame_size *kubl_gl_frame_begin(display *d)
{
    if (!d || !d->gl || !d->gl->context) return nullptr;
    if (!os_window_drawable(d)) return nullptr;   // minimised or hidden: nothing to draw on
    // On a non-null return frame_mutex stays locked until kubl_gl_frame_end, so size messages and
    // suspension wait for the frame.
    kubl_mutex_lock(d->frame_mutex);
    if (d->suspended) {
        kubl_mutex_unlock(d->frame_mutex);
        return nullptr;
    }
    // The frame starts from the stored size and takes the window's real client size when the
    // window system can report it.
    d->frame.pixels = nullptr;
    d->frame.width = d->width;
    d->frame.height = d->height;
    d->frame.pitch = 0;
    d->frame.reserved = 0;
    int w, h;
    if (os_window_client_size(d, &w, &h)) {
        d->frame.width = w;
        d->frame.height = h;
    }
    return &d->frame;
}

int kubl_gl_frame_end(display *d)
{
    // Unlocks the mutex that a successful kubl_gl_frame_begin left held, so it belongs only after
    // a non-null kubl_gl_frame_begin.
    if (!d || !d->gl || !d->gl->context) return 0;
    int swapped = os_gl_swap(d);
    kubl_mutex_unlock(d->frame_mutex);
    return swapped;
}

int kubl_window_set_mode(display *d, int width, int height, int flags)
{
    // Only posts the request; the result arrives later, and a refused fullscreen shows up through
    // kubl_window_mode_refused.
    os_post_mode_request(d, (flags & KUBL_OPEN_FULLSCREEN) ? KUBL_MSG_FULLSCREEN : KUBL_MSG_WINDOWED,
                         width, height);
    return 1;
}

int kubl_window_mode_refused(display *d)
{
    // Read and clear: a refusal is reported once, then 0 again.
    if (!d || !d->mode_refused) return 0;
    d->mode_refused = 0;
    return 1;
}

void kubl_display_size_message(display *d, int width, int height)
{
    // Only a GL display stores the new size, under frame_mutex so a frame being drawn keeps a
    // consistent size; the log prints the stored size either way.
    if (d->gl) {
        kubl_mutex_lock(d->frame_mutex);
        d->width = width;
        d->height = height;
        kubl_mutex_unlock(d->frame_mutex);
    }
    kubl_log_printf("WM_SIZE message %dx%d\n", d->width, d->height);
}

void kubl_display_activate_message(display *d, int active)
{
    // Drawing is suspended while the window is restored to the last switch's fullscreen size or
    // minimised, then resumed.
    if (d->fullscreen_active) {
        kubl_set_suspended(d, 1);
        if (active) {
            os_window_restore(d);
            kubl_enter_fullscreen(d, d->fullscreen_width, d->fullscreen_height);
        } else {
            // Minimising a fullscreen window gives the screen back its desktop mode.
            os_window_minimise(d);
        }
        kubl_set_suspended(d, 0);
    }
    if (active) kubl_foreground_window(d);
}

void kubl_display_mode_message(display *d, int message, int width, int height)
{
    kubl_set_suspended(d, 1);
    if (message == KUBL_MSG_FULLSCREEN) {
        // A switch that did not happen leaves the window as it was, and a window it stays.
        int entered = kubl_enter_fullscreen(d, width, height);
        // Refused with mode switching on: entered 0 gives fullscreen_active 0 and mode_refused 1;
        // with mode switching off, kubl_enter_fullscreen returns 0 at once and fullscreen_active
        // becomes 1 with nothing refused.
        d->fullscreen_active = entered || !d->mode_switching;
        if (!entered && d->mode_switching) d->mode_refused = 1;
    } else {
        d->fullscreen_active = 0;
        // A fixed display is not resized for a windowed request; it only leaves its fullscreen
        // state.
        if (d->mode_switching) os_window_windowed(d, width, height);
    }
    kubl_set_suspended(d, 0);
}
