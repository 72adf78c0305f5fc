// The log file. Lines come from the game thread, the audio thread and device code at once, so
// the first-call opening, the stamp and the text are done under one lock and written with one
// fwrite: no line is ever cut into by another.
#include "platform/log.h"
#include "platform/clock.h"
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

struct log_state {
    std::mutex lock;
    FILE *file;
    int   started;          // the first message has been handled
    int   to_stderr;        // the named file could not be opened: lines go to standard error
    char  name[1024];       // the name the file was opened under
};

static log_state g_log;

static const char k_handoff[] = "KUBL_LOGFILE=";

static void log_write_line(const char *text, size_t length);

// A file that stops taking lines (its disk filled up) sends them, and the one it refused, to
// standard error after one saying so, as a file that cannot be opened does.
static void log_file_failed(const char *text, size_t length)
{
    const int error = errno ? errno : EIO;
    fclose(g_log.file);
    g_log.file = stderr;
    g_log.to_stderr = 1;
    char failed[1300];
    snprintf(failed, sizeof failed, "Logfile \"%s\" could not be written (%s): logging to standard error\n",
             g_log.name, strerror(error));
    log_write_line(failed, strlen(failed));
    log_write_line(text, length);
}

// Writes one stamped line; the lock is held by the caller.
static void log_write_line(const char *text, size_t length)
{
    if (!g_log.file) return;
    errno = 0;
    int s, us;
    kubl_time_now(&s, &us);
    char line[2048];
    int stamp = snprintf(line, sizeof line, "[%d:%02d:%02d.%02d] ", s / 3600, (s / 60) % 60,
                         s % 60, us / 10000);
    if (stamp < 0) return;
    if ((size_t)stamp + length <= sizeof line) {
        memcpy(line + stamp, text, length);
        fwrite(line, 1, stamp + length, g_log.file);
    } else {
        // A long line: still one write, from a block of its own.
        char *big = (char *)malloc(stamp + length);
        if (big) {
            memcpy(big, line, stamp);
            memcpy(big + stamp, text, length);
            fwrite(big, 1, stamp + length, g_log.file);
            free(big);
        } else {
            fwrite(line, 1, stamp, g_log.file);
            fwrite(text, 1, length, g_log.file);
        }
    }
    if ((fflush(g_log.file) != 0 || ferror(g_log.file)) && !g_log.to_stderr) log_file_failed(text, length);
}

static void log_write_text(const char *text)
{
    log_write_line(text, strlen(text));
}

// The first message decides the file. Returns 1 when the message was the name hand-off (it is
// then not written).
static int log_first_message(const char *text)
{
    g_log.started = 1;
    const char *name = getenv("KUBL_LOGFILE");
    const char *flags = getenv("KUBL_LOGFILE_FLAGS");
    int handoff = strncmp(text, k_handoff, sizeof k_handoff - 1) == 0;
    char handed[1024];
    if (handoff && !name) {
        snprintf(handed, sizeof handed, "%s", text + sizeof k_handoff - 1);
        // The hand-off may carry the line end its caller is used to.
        size_t n = strlen(handed);
        while (n && (handed[n - 1] == '\n' || handed[n - 1] == '\r')) handed[--n] = 0;
        name = handed;
    }
    if (!name) return handoff;
    const char *mode = "w";
    if (!strncmp(name, ">>", 2)) {
        name += 2;
        mode = "a";
    } else if (name[0] == '>') {
        name += 1;
    }
    if (flags) mode = flags;
    snprintf(g_log.name, sizeof g_log.name, "%s", name);
    g_log.file = fopen(g_log.name, mode);
    if (!g_log.file) {
        // A read-only or full home folder: the lines are not lost, they go to standard error.
        const int error = errno;
        g_log.file = stderr;
        g_log.to_stderr = 1;
        char failed[1300];
        snprintf(failed, sizeof failed, "Logfile \"%s\" could not be opened (%s): logging to standard error\n",
                 g_log.name, strerror(error));
        log_write_text(failed);
        log_write_text("KUBL 0.31\n");
    } else {
        char opened[1100];
        snprintf(opened, sizeof opened, "Logfile \"%s\" opened\n", g_log.name);
        log_write_text(opened);
        log_write_text("KUBL 0.31\n");
    }
    return handoff;
}

static void log_close_locked(void)
{
    if (g_log.file && !g_log.to_stderr) fclose(g_log.file);
    g_log.file = nullptr;
    g_log.to_stderr = 0;
}

// Length of a colour escape at p (ESC [ digits and semicolons m), which the game's own lines
// carry and a terminal only colours with; 0 when p holds some other escape.
static size_t colour_escape_length(const unsigned char *p, const unsigned char *end)
{
    if (end - p < 3 || p[1] != '[') return 0;
    for (const unsigned char *q = p + 2; q < end; ++q) {
        if (*q == 'm') return (size_t)(q - p + 1);
        if (!((*q >= '0' && *q <= '9') || *q == ';')) return 0;
    }
    return 0;
}

// Bytes of text that reach the file as written: line ends, tabs, colour escapes and
// everything printable; any other control byte (a track's "desc", a file's name, a text from
// a peer may carry any) is written as \xNN, so no text can drive the terminal showing the
// log or hide what stands before it on its line. UTF-8's C1 controls count as control bytes.
static size_t escaped_length(const unsigned char *p, size_t length)
{
    const unsigned char *end = p + length;
    size_t total = 0;
    for (const unsigned char *q = p; q < end;) {
        size_t colour = *q == 27 ? colour_escape_length(q, end) : 0;
        if (colour) {
            total += colour;
            q += colour;
        } else if ((*q < 0x20 && *q != '\n' && *q != '\t') || *q == 0x7F) {
            total += 4;
            ++q;
        } else if (*q == 0xC2 && q + 1 < end && q[1] >= 0x80 && q[1] < 0xA0) {
            total += 8;
            q += 2;
        } else {
            ++total;
            ++q;
        }
    }
    return total;
}

static void escape_into(char *out, const unsigned char *p, size_t length)
{
    const unsigned char *end = p + length;
    for (const unsigned char *q = p; q < end;) {
        size_t colour = *q == 27 ? colour_escape_length(q, end) : 0;
        int bytes = 0;
        if (colour) {
            memcpy(out, q, colour);
            out += colour;
            q += colour;
            continue;
        }
        if ((*q < 0x20 && *q != '\n' && *q != '\t') || *q == 0x7F) bytes = 1;
        else if (*q == 0xC2 && q + 1 < end && q[1] >= 0x80 && q[1] < 0xA0) bytes = 2;
        if (!bytes) {
            *out++ = (char)*q++;
            continue;
        }
        for (int i = 0; i < bytes; ++i, ++q) {
            snprintf(out, 5, "\\x%02x", *q);
            out += 4;
        }
    }
}

void kubl_log_printf(const char *format, ...)
{
    if (!format) {
        std::lock_guard<std::mutex> hold(g_log.lock);
        log_close_locked();
        g_log.started = 1;
        return;
    }
    // Formatted outside the lock: only the file needs it.
    char small[1024];
    char *text = small;
    va_list ap;
    va_start(ap, format);
    int length = vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (length < 0) return;
    if ((size_t)length >= sizeof small) {
        text = (char *)malloc((size_t)length + 1);
        if (!text) {
            text = small;
            length = (int)strlen(small);
        } else {
            va_start(ap, format);
            vsnprintf(text, (size_t)length + 1, format, ap);
            va_end(ap);
        }
    }
    // Escaped outside the lock too; most lines have nothing to escape and are not copied.
    const size_t escaped = escaped_length((const unsigned char *)text, (size_t)length);
    char *line = text, bigger[4096];
    size_t line_length = (size_t)length;
    if (escaped != (size_t)length) {   // only escapes lengthen a line
        char *to = escaped + 1 <= sizeof bigger ? bigger : (char *)malloc(escaped + 1);
        if (to) {
            escape_into(to, (const unsigned char *)text, (size_t)length);
            to[escaped] = 0;
            line = to;
            line_length = escaped;
        }
    }
    {
        std::lock_guard<std::mutex> hold(g_log.lock);
        int skip = 0;
        // The first message may be the log's name handed over: it is read as it was written.
        if (!g_log.started) skip = log_first_message(text);
        if (!skip && text[0] != 0x13) log_write_line(line, line_length);
    }
    if (line != text && line != bigger) free(line);
    if (text != small) free(text);
}

void kubl_log_error(const char *text)
{
    kubl_log_printf("Error: %s\n", text);
}

void kubl_log_reset(void)
{
    std::lock_guard<std::mutex> hold(g_log.lock);
    log_close_locked();
    g_log.started = 0;
    g_log.name[0] = 0;
}

void kubl_log_to_stderr(const char *why)
{
    std::lock_guard<std::mutex> hold(g_log.lock);
    if (g_log.started) return;
    g_log.started = 1;
    g_log.file = stderr;
    g_log.to_stderr = 1;
    snprintf(g_log.name, sizeof g_log.name, "%s", "standard error");
    if (why && *why) {
        char line[1100];
        snprintf(line, sizeof line, "%s%s", why, why[strlen(why) - 1] == '\n' ? "" : "\n");
        log_write_text(line);
    }
    log_write_text("KUBL 0.31\n");
}

int kubl_log_keep_previous(const char *name, const char *previous)
{
    // Only a log that holds something is kept: a start that died before its first line would
    // otherwise push the useful one out.
    FILE *old = fopen(name, "rb");
    if (!old) return 0;
    const int has_lines = fgetc(old) != EOF;
    fclose(old);
    if (!has_lines) return 0;
    return rename(name, previous) == 0;
}
