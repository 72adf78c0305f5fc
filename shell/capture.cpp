// Screenshots, video frames and audio capture.
#include "shell/capture.h"
#include "shell/globals.h"
#include "shell/run_records.h"
#include "data/console.h"
#include "data/file_index.h"
#include "data/mem.h"
#include "data/paths.h"
#include "data/stream.h"
#include "graphics/png.h"
#include "platform/audio.h"
#include "platform/log.h"
#include <GL/gl.h>
#include <cctype>
#include <csignal>
#include <pthread.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

enum { AUDIO_BLOCK_BYTES = 2 * 690, SCREENSHOT_LAST = 999999999 };

struct capture_state {
    int          screenshot_counter;   // the next number once known; 0 at start
    int          screenshot_wanted;    // the key was pressed; the next drawn frame is taken
    data_stream *audio;
    char         audio_name[1024];     // as given, for the line when a write fails
    int          video_stopped;        // standard output stopped taking frames
};

static capture_state g_capture;

void capture_reset(void)
{
    g_capture.screenshot_counter = 0;
    g_capture.screenshot_wanted = 0;
    g_capture.video_stopped = 0;
}

// The player names the capture's file himself: a named pipe (an encoder reading it) or a device
// is his choice, as standard output is for the video, so it is opened as it is, not as data.
// The open does not wait: a pipe nobody reads yet would hold the start-up past every signal.
int capture_audio_open(const char *file_name)
{
    g_capture.audio = nullptr;
    FILE *f = nullptr;
    const int fd = open(file_name, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    int error = errno;
    if (fd >= 0) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        f = fdopen(fd, "wb");
        error = errno;
        if (!f) close(fd);
    } else if (error == ENXIO) {
        kubl_log_printf("Can't open '%.900s' for the sound capture: it is a pipe no program reads\n", file_name);
        snprintf(g_capture.audio_name, sizeof g_capture.audio_name, "%s", file_name);
        return 0;
    }
    if (f) g_capture.audio = data_wrap_file(f);
    if (!g_capture.audio)
        kubl_log_printf("Can't open '%.900s' for the sound capture (%s)\n", file_name,
                        strerror(f ? ENOMEM : error));
    snprintf(g_capture.audio_name, sizeof g_capture.audio_name, "%s", file_name);
    return g_capture.audio != nullptr;
}

// A capture whose file or pipe stops taking data (a full disk, a size limit, a reader gone)
// ends with a line naming it; the race goes on.
static void capture_failed(const char *which, const char *target, int error)
{
    char line[1200];
    snprintf(line, sizeof line, "%s capture stopped: could not write %.900s (%s)", which, target,
             strerror(error ? error : EIO));
    console_print(line);
}

// A pipe whose reader has gone raises SIGPIPE at the write, which would end the game: held
// back while the sound is written, and taken back unanswered when it came from this write, the
// failure is the write's EPIPE alone and the race goes on.
struct pipe_signal_held {
    sigset_t was;
    int      pending_before;
    pipe_signal_held()
    {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &was);
        sigset_t pending;
        sigpending(&pending);
        pending_before = sigismember(&pending, SIGPIPE);
    }
    ~pipe_signal_held()
    {
        sigset_t pending;
        sigpending(&pending);
        if (!pending_before && sigismember(&pending, SIGPIPE)) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec now = {0, 0};
            const int saved = errno;
            sigtimedwait(&pipe, nullptr, &now);
            errno = saved;
        }
        pthread_sigmask(SIG_SETMASK, &was, nullptr);
    }
};

static void audio_stop(int error)
{
    capture_failed("Sound", g_capture.audio_name, error);
    pipe_signal_held held;   // the close flushes what the buffer still holds into the same pipe
    data_close(g_capture.audio);
    g_capture.audio = nullptr;
}

void capture_audio_tick(void)
{
    const unsigned char *block = kubl_audio_mix_block(g_audio);
    if (!block || !g_capture.audio) return;
    int failed, error;
    {
        pipe_signal_held held;
        errno = 0;
        failed = data_write(g_capture.audio, block, AUDIO_BLOCK_BYTES) != AUDIO_BLOCK_BYTES ||
                 ferror(g_capture.audio->file);
        error = errno;
    }
    if (failed) audio_stop(error);
}

void capture_audio_close(void)
{
    if (!g_capture.audio) return;
    int failed, error;
    {
        pipe_signal_held held;
        errno = 0;
        // The last blocks leave the buffer here: a failure now loses them as surely as one before.
        failed = data_flush(g_capture.audio) != 0 || ferror(g_capture.audio->file);
        error = errno;
    }
    if (failed) {
        audio_stop(error);
        return;
    }
    data_close(g_capture.audio);
    g_capture.audio = nullptr;
}

// RGB rows from the bottom of the frame up, as OpenGL reads them; null when there is no room.
static unsigned char *read_frame(int width, int height, unsigned buffer)
{
    if (width <= 0 || height <= 0) return nullptr;
    unsigned char *pixels = (unsigned char *)malloc((size_t)width * height * 3);
    if (!pixels) return nullptr;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(buffer);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    glReadBuffer(GL_BACK);
    return pixels;
}

void video_frame_write(int width, int height)
{
    if (g_capture.video_stopped) return;
    unsigned char *pixels = read_frame(width, height, GL_BACK);
    if (!pixels) return;
    errno = 0;
    int failed = printf("P6\n%d %d\n255\n", width, height) < 0;
    const size_t row = (size_t)width * 3;
    for (int y = height - 1; y >= 0 && !failed; --y) failed = fwrite(pixels + (size_t)y * row, 1, row, stdout) != row;
    failed = fflush(stdout) != 0 || failed || ferror(stdout);
    const int error = errno;
    free(pixels);
    if (!failed) return;
    // What of the frame reached the reader is cut short; nothing more is sent after it.
    g_capture.video_stopped = 1;
    capture_failed("Video", "standard output", error);
}

int screenshot_highest_number(const char *const *names)
{
    int highest = 0;
    for (; names && *names; ++names) {
        const char *n = *names;
        if (strncmp(n, "screenshot", 10) || !isdigit((unsigned char)n[10])) continue;
        unsigned long long value = 0;
        for (const char *p = n + 10; isdigit((unsigned char)*p) && value <= SCREENSHOT_LAST; ++p)
            value = value * 10 + (unsigned)(*p - '0');
        if (value > SCREENSHOT_LAST) value = SCREENSHOT_LAST;
        if ((int)value > highest) highest = (int)value;
    }
    return highest;
}

static int home_file_exists(const char *name)
{
    const char *home = search_folder(0);
    if (!home) return 0;
    char *path = path_join(home, name);
    struct stat st;
    int exists = stat(path, &st) == 0;
    mem_free(path);
    return exists;
}

void take_screenshot(void)
{
    g_capture.screenshot_wanted = 1;
}

static void screenshot_write(int width, int height)
{
    int number;
    if (g_capture.screenshot_counter <= 0) {
        g_capture.screenshot_counter = screenshot_highest_number(file_index_names());
        number = g_capture.screenshot_counter + 1;
    } else {
        number = g_capture.screenshot_counter;
    }
    // Files made since the index was built are not in it: step past them rather than replace.
    char name[40];
    for (;;) {
        if (number > SCREENSHOT_LAST) {
            kubl_log_printf("No screenshot numbers left\n");
            return;
        }
        snprintf(name, sizeof name, "screenshot%03d.png", number);
        if (!home_file_exists(name)) break;
        number++;
    }
    g_capture.screenshot_counter = number + 1;

    unsigned char *pixels = read_frame(width, height, GL_BACK);
    if (!pixels) return;
    char at_name[48];
    snprintf(at_name, sizeof at_name, "@%s", name);
    int ok = image_write_png_rgb(at_name, pixels, width, height);
    free(pixels);
    char message[64];
    snprintf(message, sizeof message, ok ? "Saved \"%s\"" : "Can't save \"%s\"", name);
    console_print(message);
}

// After a swap the back buffer is undefined on many drivers and the front buffer of a covered
// window may not hold the picture: the frame is read while it is still the one being drawn.
void screenshot_frame_drawn(int width, int height)
{
    if (!g_capture.screenshot_wanted) return;
    g_capture.screenshot_wanted = 0;
    screenshot_write(width, height);
}
