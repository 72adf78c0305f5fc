// Data streams: plain files, stretches of a larger file (archive members), and gzip data
// decoded on the fly.
//
// gzip (first member only; the trailer is never read):
//   0  1F 8B          magic
//   2  08             method: deflate
//   3  flags          0x02 header CRC, 0x04 extra, 0x08 name, 0x10 comment; 0xE0 must be clear
//   4  6 bytes        time, extra flags, system (skipped)
//   then: extra (2-byte little-endian length + bytes), name (to a zero byte), comment (to a
//   zero byte), header CRC (2 bytes), each present when its flag is; then raw deflate data.
#include "data/stream.h"
#include "data/file_index.h"
#include "data/mem.h"
#include "data/paths.h"
#include "platform/log.h"
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <initializer_list>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

enum {
    PLAIN_LENGTH = 0x7FFFFFFF,
    INPUT_BYTES = sizeof(((data_stream *)nullptr)->input_block),
    OUTPUT_BYTES = sizeof(((data_stream *)nullptr)->output_block),
    CANDIDATE_MAX_CHARS = 511,
    GZ_PATH_MAX_CHARS = 1022,
};

static int mode_reads(const char *mode)
{
    return strchr(mode, 'r') && !strchr(mode, '+');
}

static void stream_set(data_stream *s, FILE *file, std::uint32_t offset, std::uint32_t length)
{
    s->file = file;
    s->member_offset = offset;
    s->length = length;
    s->position = 0;
    s->pushed_back = -1;
    s->compressed = 0;
    s->end = 0;
}

const char *data_file_kind(mode_t mode)
{
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "no regular file";
}

// Only regular files are data. A folder opens for reading but reads nothing, and must not hide
// a file further down the search order; a named pipe or a device would block the game on its
// open or its reads (a pipe with no writer, a terminal) or never end (/dev/zero): each is named
// in the log and skipped. A read opens without waiting, so a pipe is seen before it blocks.
static FILE *open_file(const char *path, const char *mode)
{
    struct stat st;
    FILE *f = nullptr;
    if (mode_reads(mode)) {
        const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return nullptr;
        const int known = fstat(fd, &st) == 0;
        if (!known || !S_ISREG(st.st_mode)) {
            close(fd);
            if (known && !S_ISDIR(st.st_mode))
                kubl_log_printf("Skipping '%.900s': it is %s, not a file the game reads\n", path, data_file_kind(st.st_mode));
            errno = known && S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return nullptr;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        f = fdopen(fd, mode);
        if (!f) close(fd);
        return f;
    }
    // A write names its own file; one that stands there as a pipe or a device is not written.
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        kubl_log_printf("Not writing '%.900s': it is %s\n", path, data_file_kind(st.st_mode));
        errno = EINVAL;
        return nullptr;
    }
    f = fopen(path, mode);
    if (f && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        fclose(f);
        return nullptr;
    }
    return f;
}

static std::uint32_t fill_input(data_stream *s)
{
    std::uint32_t left = s->compressed_length - s->compressed_consumed;
    std::uint32_t want = left < INPUT_BYTES ? left : (std::uint32_t)INPUT_BYTES;
    std::uint32_t got = want ? (std::uint32_t)fread(s->input_block, 1, want, s->file) : 0;
    s->compressed_consumed += got;
    s->inflate_state.next_in = s->input_block;
    s->inflate_state.avail_in = got;
    return got;
}

static int gzip_begin(data_stream *s)
{
    z_stream *z = &s->inflate_state;
    s->compressed_length = s->length;
    s->compressed_consumed = 0;
    s->length = PLAIN_LENGTH;
    s->end = 0;
    memset(z, 0, sizeof *z);
    z->next_out = s->output_block;
    z->avail_out = OUTPUT_BYTES;
    s->read_pointer = s->output_block;

    std::uint32_t n = fill_input(s);
    const unsigned char *b = s->input_block;
    if (n < 10 || b[0] != 0x1F || b[1] != 0x8B || b[2] != 8 || (b[3] & 0xE0)) return 0;
    int flags = b[3];
    std::uint32_t pos = 10;
    if (flags & 0x04) {
        if (pos + 2 > n) return 0;
        std::uint32_t extra = b[pos] | (std::uint32_t)b[pos + 1] << 8;
        pos += 2;
        if (extra > n - pos) return 0;
        pos += extra;
    }
    for (int text_flag : {0x08, 0x10}) {
        if (!(flags & text_flag)) continue;
        while (pos < n && b[pos]) pos++;
        if (pos < n) pos++;
    }
    if (flags & 0x02) {
        if (pos + 2 > n) return 0;
        pos += 2;
    }
    z->next_in = s->input_block + pos;
    z->avail_in = n - pos;
    if (inflateInit2(z, -15) != Z_OK) return 0;
    s->compressed = 1;
    return 1;
}

// Hands out up to n decoded bytes. The output block is filled whole before any of it goes out.
// Corrupt or truncated data ends the stream after what was decoded; every inflate call either
// makes progress or ends it, so this never spins.
static std::uint32_t gzip_read(data_stream *s, unsigned char *out, std::uint32_t n)
{
    z_stream *z = &s->inflate_state;
    std::uint32_t got = 0;
    for (;;) {
        std::uint32_t ready = (std::uint32_t)(z->next_out - s->read_pointer);
        std::uint32_t take = ready < n - got ? ready : n - got;
        memcpy(out + got, s->read_pointer, take);
        s->read_pointer += take;
        got += take;
        if (got == n || s->end) return got;

        if (z->avail_out == 0) {
            z->next_out = s->read_pointer = s->output_block;
            z->avail_out = OUTPUT_BYTES;
        }
        while (z->avail_out > 0) {
            if (z->avail_in == 0) fill_input(s);
            int r = inflate(z, Z_NO_FLUSH);
            if (r != Z_OK) {
                // Z_STREAM_END, or no progress possible: bad data, input gone, no memory.
                s->end = 1;
                break;
            }
        }
    }
}

static int start_decoder(data_stream *s)
{
    if (gzip_begin(s)) return 1;
    fclose(s->file);
    s->file = nullptr;
    return 0;
}

int data_open_path(data_stream *s, const char *path, const char *mode)
{
    int reads = mode_reads(mode);
    if (!reads) make_parent_folders(path);
    FILE *f = open_file(path, mode);
    int compressed = 0;
    if (!f && reads && strlen(path) + 3 <= GZ_PATH_MAX_CHARS) {
        char gz[GZ_PATH_MAX_CHARS + 1];
        snprintf(gz, sizeof gz, "%s.gz", path);
        f = open_file(gz, mode);
        compressed = f != nullptr;
    }
    if (!f) return 0;
    stream_set(s, f, 0, PLAIN_LENGTH);
    return compressed ? start_decoder(s) : 1;
}

int data_open_member(data_stream *s, const char *path, std::uint32_t offset, std::uint32_t size,
                     int compressed)
{
    FILE *f = open_file(path, "rb");
    if (!f) return 0;
    if (fseeko(f, (off_t)offset, SEEK_SET)) {
        fclose(f);
        return 0;
    }
    stream_set(s, f, offset, size);
    return compressed ? start_decoder(s) : 1;
}

// 1 when the ".." components of a name climb above the folder it is looked up in: "a/../b"
// stays inside, "../x" and "a/../../x" do not.
static int name_leaves_folder(const char *name)
{
    int depth = 0;
    for (const char *p = name;;) {
        std::size_t n = strcspn(p, "/\\");
        if (n == 2 && p[0] == '.' && p[1] == '.') {
            if (--depth < 0) return 1;
        } else if (n && !(n == 1 && p[0] == '.')) {
            depth++;
        }
        if (!p[n]) return 0;
        p += n + 1;
    }
}

int data_open_name(data_stream *s, const char *path, const char *mode)
{
    if (path[0] != '@') return data_open_path(s, path, mode);
    int reads = mode_reads(mode);
    if (!reads && path_climbs(path + 1)) {
        kubl_log_printf("Refusing to write '%.900s': it leaves the home folder\n", path);
        return 0;
    }
    // Names come from track files and archives: a read stays inside the game's folders.
    if (reads && name_leaves_folder(path + 1)) {
        kubl_log_printf("Refusing to read '%.900s': it leaves the game's folders\n", path);
        return 0;
    }
    for (int i = 0; const char *folder = search_folder(i); ++i) {
        char candidate[CANDIDATE_MAX_CHARS + 1];
        snprintf(candidate, sizeof candidate, "%s%s", folder, path + 1);
        if (data_open_path(s, candidate, mode)) return 1;
    }
    // Written "@" files go to a search folder or nowhere; reading goes on to the file index.
    return reads ? file_index_open_member(s, path + 1) : 0;
}

data_stream *data_open(const char *path, const char *mode)
{
    data_stream *s = (data_stream *)mem_alloc(sizeof(data_stream));
    if (!s) return nullptr;
    memset(s, 0, sizeof *s);
    s->pushed_back = -1;
    if (!data_open_name(s, path, mode)) {
        mem_free(s);
        return nullptr;
    }
    return s;
}

data_stream *data_wrap_file(FILE *file)
{
    data_stream *s = (data_stream *)mem_alloc(sizeof(data_stream));
    if (!s) {
        fclose(file);
        return nullptr;
    }
    memset(s, 0, sizeof *s);
    stream_set(s, file, 0, PLAIN_LENGTH);
    return s;
}

data_stream *data_open_text(const char *text, int length)
{
    if (length < 0) return nullptr;
    // fmemopen refuses a size of 0; an empty text reads as an empty file all the same.
    static const char nothing[1] = {0};
    FILE *f = fmemopen((void *)(length ? text : nothing), length ? (std::size_t)length : 1, "r");
    if (!f) return nullptr;
    data_stream *s = data_wrap_file(f);
    if (s) s->length = (std::uint32_t)length;
    return s;
}

void data_close(data_stream *s)
{
    if (!s) return;
    if (s->compressed) inflateEnd(&s->inflate_state);
    if (s->file) fclose(s->file);
    mem_free(s);
}

int data_getc(data_stream *s)
{
    if (s->pushed_back >= 0) {
        int c = s->pushed_back;
        s->pushed_back = -1;
        return c;
    }
    if (s->compressed) {
        unsigned char c;
        if (s->read_pointer < s->inflate_state.next_out) c = *s->read_pointer++;
        else if (gzip_read(s, &c, 1) != 1) return -1;
        s->position++;
        return c;
    }
    if (s->position >= s->length) return -1;
    // A stream belongs to one thread, so stdio's per-call lock buys nothing on this hot path.
    int c = getc_unlocked(s->file);
    if (c != EOF) s->position++;
    return c;
}

char *data_gets(data_stream *s, char *buffer, int size)
{
    if (size <= 1) {
        if (size == 1) buffer[0] = 0;
        return buffer;
    }
    int n = 0;
    while (n < size - 1) {
        int c = data_getc(s);
        if (c < 0) break;
        buffer[n++] = (char)c;
        if (c == '\n') break;
    }
    buffer[n] = 0;
    return n ? buffer : nullptr;
}

int data_read(data_stream *s, void *buffer, int count)
{
    if (count <= 0) return 0;
    unsigned char *out = (unsigned char *)buffer;
    int n = 0;
    if (s->pushed_back >= 0) {
        out[n++] = (unsigned char)s->pushed_back;
        s->pushed_back = -1;
    }
    std::uint32_t want = (std::uint32_t)(count - n);
    std::uint32_t got;
    if (s->compressed) {
        got = gzip_read(s, out + n, want);
    } else {
        std::uint32_t left = s->position < s->length ? s->length - s->position : 0;
        got = (std::uint32_t)fread(out + n, 1, want < left ? want : left, s->file);
    }
    s->position += got;
    return n + (int)got;
}

int data_putc(data_stream *s, int byte)
{
    return fputc(byte, s->file) != EOF;
}

int data_puts(data_stream *s, const char *text)
{
    return fputs(text, s->file);
}

int data_write(data_stream *s, const void *data, int count)
{
    return count > 0 ? (int)fwrite(data, 1, (std::size_t)count, s->file) : 0;
}

int data_printf(data_stream *s, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = vfprintf(s->file, format, ap);
    va_end(ap);
    return n;
}

int data_flush(data_stream *s)
{
    return fflush(s->file);
}

long long data_bytes_left(const data_stream *s)
{
    if (s->compressed) return -1;   // what the decoder will give is not known ahead
    const long long pushed = s->pushed_back >= 0 ? 1 : 0;
    if (s->length != PLAIN_LENGTH) return (long long)s->length - s->position + pushed;
    struct stat st;
    if (!s->file || fstat(fileno(s->file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const long long left = (long long)st.st_size - s->position;
    return (left < 0 ? 0 : left) + pushed;
}

int data_seek(data_stream *s, std::uint32_t offset)
{
    if (s->compressed || offset >= s->length) return 0;
    if (fseeko(s->file, (off_t)s->member_offset + offset, SEEK_SET)) return 0;
    s->pushed_back = -1;
    s->position = offset;
    return 1;
}
