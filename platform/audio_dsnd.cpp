// The "dsnd" driver: every voice is a buffer of its own at its own frequency, with volume and
// pan applied as millibel attenuations; the sound device's thread reads each playing buffer at
// its play cursor, so a stream voice is a ring the game writes ahead of that cursor. No
// software mixer, no level budget; the sum goes through the mixer's limiter like every other
// output. Voice calls and the device thread share the driver's lock.
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/mixer.h"
#include "platform/mutex.h"
#include "platform/os/os_audio.h"
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Voices made with rate 0 play at DSND_DEFAULT_RATE. The device is asked for 44100 Hz stereo in
// blocks of DSND_DEVICE_SAMPLES, but the callback goes by the format the device grants, which is
// kept in the record.
enum { DSND_DEFAULT_RATE = 22050, DSND_OUTPUT_RATE = 44100, DSND_DEVICE_SAMPLES = 1024 };

struct dsnd_record;

// The bytes a voice plays, held through a reference count: create sets it to 1, and sample_release
// frees the bytes and the record once it drops to 0.
struct dsnd_sample {
    int            references;
    int            length;
    unsigned char *data;
};

// A voice lives on its record's doubly linked list, which the device thread walks under the
// record's mutex; owner is how each voice call finds that mutex.
struct dsnd_voice {
    dsnd_record  *owner;
    dsnd_voice   *next;
    dsnd_voice   *prev;
    dsnd_sample  *sample;
    int           volume;        // 0..0x7FFF as given
    int           pan;           // -0x7FFF..0x7FFF
    int           loop;          // acts at the next play
    int           rate;          // Hz
    int           rate_control;  // only voices made with rate 0 may change their rate
    int           playing;
    // The loop flag copied at play; the callback goes by this, not by loop.
    int           playing_looped;
    // The high 32 bits index the byte being played and the low 32 bits hold the fraction, so a
    // step of 0x80000000 reads each byte on two output frames.
    std::uint64_t cursor;        // 32.32 fixed point byte offset
    int           volume_mb;     // what was last applied
    int           pan_mb;
    // Linear factors derived from volume_mb and pan_mb by dsnd_apply; the callback multiplies each
    // centred sample by them.
    float         gain_left;
    float         gain_right;
};

// One record per open device, passed to the callback as its user pointer.
struct dsnd_record {
    std::uint32_t  device;
    os_audio_format format;
    kubl_mutex    *mutex;
    dsnd_voice    *voices;
    float         *mix;          // 2 floats a frame
    int           *sum;          // the frames' sum in 16-bit steps: left, then right
    // The number of frames the mix and sum buffers hold; the callback works through a request in
    // chunks of at most this many.
    int            mix_frames;
    // Initialised once at open, so the limiter's state carries over from one callback to the next.
    mix_limiter    limiter;
};

// T[0] = -10000, T[k] = 2000 log10(k / 1024) truncated, T[1024] = 0.
static std::int16_t g_millibel_table[1025];
// Set once the first call has filled the table; later calls reuse it.
static int          g_millibel_built;

// The amplitude is split into a table index (amplitude >> 5) and a 5-bit fraction that
// interpolates toward the next entry: 0x4000 gives k = 512, f = 0, so -602; 0x7FFF gives k = 1023,
// f = 31, between two entries that are both 0.
int kubl_millibels(int amplitude)
{
    if (!g_millibel_built) {
        g_millibel_table[0] = -10000;
        for (int k = 1; k < 1024; ++k)
            g_millibel_table[k] = (std::int16_t)(2000.0 * std::log10(k / 1024.0));
        g_millibel_table[1024] = 0;
        g_millibel_built = 1;
    }
    // Inputs outside 0..0x7FFF go to the ends of the scale instead of indexing past the table.
    if (amplitude < 0) return -10000;
    if (amplitude > 0x7FFF) return 0;
    int k = amplitude >> 5, f = amplitude & 31;
    return g_millibel_table[k] + (((g_millibel_table[k + 1] - g_millibel_table[k]) * f) >> 5);
}

// Millibels to a linear amplitude factor, 10^(mb / 2000). At -10000 and below the factor is
// exactly 0, so a fully attenuated side adds nothing.
static float millibel_gain(int mb) { return mb <= -10000 ? 0.0f : (float)std::pow(10.0, mb / 2000.0); }

// A centred voice sounds 6 dB below full, a fully panned one at full volume on its side.
static int dsnd_apply(dsnd_voice *v)
{
    int p = v->pan;
    // pan_mb is negative for a left pan and positive for a right one: -10000 at -0x7FFF, 0 at
    // centre and 10000 at 0x7FFF.
    v->pan_mb = p < 0 ? kubl_millibels(p + 0x7FFF) : -kubl_millibels(0x7FFF - p);
    // The amplitude grows from half the volume at centre to the full volume at full pan. Volume
    // 0x7FFF at pan 0 gives 0x3FFF, which is -603 mb; at pan 0x7FFF it gives 0x7FFE, which is 0
    // mb.
    long long amplitude = ((long long)(std::abs(p) / 2) + 0x4000) * v->volume / 0x8000;
    // An amplitude past the top is passed as 0x8000, which kubl_millibels turns into 0 mb; a
    // negative volume gives -10000.
    v->volume_mb = kubl_millibels(amplitude > 0x7FFF ? 0x7FFF + 1 : (int)amplitude);
    // A negative pan attenuates the right side, a positive one the left.
    v->gain_left = millibel_gain(v->volume_mb + (v->pan_mb > 0 ? -v->pan_mb : 0));
    v->gain_right = millibel_gain(v->volume_mb + (v->pan_mb < 0 ? v->pan_mb : 0));
    return 1;
}

static void sample_release(dsnd_sample *s)
{
    // A null sample is ignored.
    if (s && --s->references <= 0) {
        free(s->data);
        free(s);
    }
}

// Saturates a sum in 16-bit steps to the range of a signed 16-bit sample.
static std::int16_t to_s16(int a) { return (std::int16_t)(a > 32767 ? 32767 : a < -32768 ? -32768 : a); }

// A sum in 16-bit steps; held well inside an int (no count of voices reaches that).
static int to_steps(float x) { return !(x > -2e9f) ? -2000000000 : x < 2e9f ? (int)x : 2000000000; }

// The device's thread: read every playing buffer at its own rate into the output.
static void dsnd_callback(void *user, unsigned char *out, int bytes)
{
    dsnd_record *r = (dsnd_record *)user;
    const int channels = r->format.channels;
    const int frame_bytes = 2 * channels;
    std::int16_t *o = (std::int16_t *)out;
    // A partial frame at the end of the request is not written.
    int frames_left = bytes / frame_bytes;
    // The lock is held for the whole request, so a voice call waits until the device's block is
    // filled.
    kubl_mutex_lock(r->mutex);
    while (frames_left > 0) {
        int frames = frames_left < r->mix_frames ? frames_left : r->mix_frames;
        // The float mix is cleared for each chunk, and each playing voice adds into it.
        memset(r->mix, 0, sizeof(float) * 2 * (size_t)frames);
        for (dsnd_voice *v = r->voices; v; v = v->next) {
            if (!v->playing) continue;
            const unsigned char *data = v->sample->data;
            const std::uint64_t end = (std::uint64_t)v->sample->length << 32;
            // The per-frame advance in 32.32 fixed point: a 22050 Hz voice on a 44100 Hz device
            // steps 0.5 byte, and a 44100 Hz voice steps 1.
            const std::uint64_t step = ((std::uint64_t)v->rate << 32) / (std::uint64_t)r->format.rate;
            std::uint64_t cursor = v->cursor;
            float gl = v->gain_left, gr = v->gain_right;
            for (int k = 0; k < frames; ++k) {
                // Unsigned 8-bit samples are centred on 128, so each byte becomes -128..127 before
                // the gains scale it.
                float s = (float)((int)data[cursor >> 32] - 128);
                r->mix[2 * k] += s * gl;
                r->mix[2 * k + 1] += s * gr;
                cursor += step;
                // A looped voice wraps by modulo and keeps the fraction. A one-shot voice stops
                // with its cursor back at 0 and adds nothing for the rest of the chunk.
                if (cursor >= end) {
                    if (v->playing_looped) {
                        cursor %= end;
                    } else {
                        v->playing = 0;
                        cursor = 0;
                        break;
                    }
                }
            }
            // Stored back so that the next chunk or callback continues from here.
            v->cursor = cursor;
        }
        // A byte's step is 256 steps of the 16-bit output; a mono device hears both sides' mean.
        int *left = r->sum, *right = channels == 1 ? nullptr : r->sum + r->mix_frames;
        for (int k = 0; k < frames; ++k) {
            float l = r->mix[2 * k], rt = r->mix[2 * k + 1];
            if (!right) {
                left[k] = to_steps((l + rt) * 128.0f);
            } else {
                left[k] = to_steps(l * 256.0f);
                right[k] = to_steps(rt * 256.0f);
            }
        }
        // The limiter works in place on the int sums, with a peak of MIX_PEAK scaled by 256 to
        // these 16-bit steps; right is null for a mono device.
        kubl_limit_block(&r->limiter, left, right, frames, r->format.rate, MIX_PEAK << 8);
        // Writes interleaved left and right samples, or one sample a frame when the device is
        // mono.
        for (int k = 0; k < frames; ++k) {
            *o++ = to_s16(left[k]);
            if (right) *o++ = to_s16(right[k]);
        }
        frames_left -= frames;
    }
    kubl_mutex_unlock(r->mutex);
}

// Runs the device callback directly on the caller's thread, taking the same lock.
void kubl_dsound_mix(audio_handle *h, unsigned char *out, int bytes) { dsnd_callback(h, out, bytes); }

static void dsnd_release(dsnd_record *r)
{
    if (r->device) os_audio_close(r->device);   // no callback runs after this
    // Closed only after the device, since the callback locks it.
    if (r->mutex) kubl_mutex_close(r->mutex);
    free(r->mix);
    free(r->sum);
    free(r);
}

// Every failure after os_audio_init undoes it with os_audio_quit, the same pairing dsnd_close
// keeps.
static audio_handle *dsnd_open(display *)
{
    const char *error = nullptr;
    if (!os_audio_init(&error)) return nullptr;
    // calloc zeroes the record, so dsnd_release can tell which parts exist.
    dsnd_record *r = (dsnd_record *)calloc(1, sizeof *r);
    if (!r) {
        os_audio_quit();
        return nullptr;
    }
    r->mutex = kubl_mutex_create();
    os_audio_format want{DSND_OUTPUT_RATE, 2, OS_AUDIO_S16, DSND_DEVICE_SAMPLES};
    // The device is opened only once the mutex exists, because its callback locks it.
    if (r->mutex) r->device = os_audio_open(&want, dsnd_callback, r, &r->format, &error);
    if (r->device) {
        // The block size the device granted becomes the chunk size; DSND_DEVICE_SAMPLES is used
        // when the device reports none.
        r->mix_frames = r->format.samples > 0 ? r->format.samples : DSND_DEVICE_SAMPLES;
        r->mix = (float *)malloc(sizeof(float) * 2 * (size_t)r->mix_frames);
        r->sum = (int *)malloc(sizeof(int) * 2 * (size_t)r->mix_frames);
        kubl_limiter_init(&r->limiter);
    }
    // mix and sum stay null whenever the mutex, the device or either allocation failed, so this
    // one test covers each failure.
    if (!r->mix || !r->sum) {
        dsnd_release(r);
        os_audio_quit();
        return nullptr;
    }
    // Unpausing starts the callbacks, so it comes only after every buffer is in place.
    os_audio_pause(r->device, 0);
    return (audio_handle *)r;
}

static void dsnd_close(audio_handle *h)
{
    dsnd_record *r = (dsnd_record *)h;
    if (!r) return;
    dsnd_release(r);
    // Pairs with the os_audio_init in dsnd_open.
    os_audio_quit();
}

static audio_handle *dsnd_open_readback(display *, int, int) { return nullptr; }
static int dsnd_update(void) { return 1; }
static const unsigned char *dsnd_mix_block(audio_handle *) { return nullptr; }

static voice *dsnd_create(audio_handle *h, int length, const unsigned char *data, int rate)
{
    dsnd_record *r = (dsnd_record *)h;
    // Empty or missing data and negative rates are logged and refused; rate 0 is allowed.
    if (length <= 0 || !data || rate < 0) {
        kubl_log_printf("Can't make a sound of %d bytes at %d Hz\n", length, rate);
        return nullptr;
    }
    dsnd_voice *v = (dsnd_voice *)calloc(1, sizeof *v);
    dsnd_sample *s = (dsnd_sample *)calloc(1, sizeof *s);
    // The data is copied, so the caller's buffer need not outlive the call; stream writes later
    // change this copy.
    unsigned char *bytes = (unsigned char *)malloc((size_t)length);
    if (!v || !s || !bytes) {
        free(v);
        free(s);
        free(bytes);
        return nullptr;
    }
    memcpy(bytes, data, (size_t)length);
    s->references = 1;
    s->length = length;
    s->data = bytes;
    v->owner = r;
    v->sample = s;
    // Rate 0 plays at 22050 Hz, and it is the only way to get a voice whose rate can be changed
    // later.
    v->rate = rate ? rate : DSND_DEFAULT_RATE;
    v->rate_control = rate == 0;
    // Full volume, with centre pan and no loop from calloc; dsnd_apply turns this into -603 mb on
    // both sides.
    v->volume = 0x7FFF;
    dsnd_apply(v);
    // The voice is linked at the head under the lock, because the callback may be walking the
    // list.
    kubl_mutex_lock(r->mutex);
    v->next = r->voices;
    if (r->voices) r->voices->prev = v;
    r->voices = v;
    kubl_mutex_unlock(r->mutex);
    return (voice *)v;
}

static void dsnd_free(voice *vp)
{
    dsnd_voice *v = (dsnd_voice *)vp;
    dsnd_record *r = v->owner;
    // Unlinked under the lock so the callback never reaches a freed voice.
    kubl_mutex_lock(r->mutex);
    if (v->prev) v->prev->next = v->next;
    else r->voices = v->next;
    if (v->next) v->next->prev = v->prev;
    kubl_mutex_unlock(r->mutex);
    // The sample is released after unlocking, once the callback can no longer reach this voice.
    sample_release(v->sample);
    free(v);
}

static int dsnd_play(voice *vp)
{
    dsnd_voice *v = (dsnd_voice *)vp;
    kubl_mutex_lock(v->owner->mutex);
    // Restarts from the first byte and takes the loop flag as it stands now, so set_loop changes
    // nothing until the next play.
    v->cursor = 0;
    v->playing = 1;
    v->playing_looped = v->loop;
    kubl_mutex_unlock(v->owner->mutex);
    return 1;
}

static int dsnd_set_rate(voice *vp, int rate)
{
    dsnd_voice *v = (dsnd_voice *)vp;
    // A voice made with a fixed rate refuses, returning 0 and keeping its rate.
    if (!v->rate_control) return 0;
    kubl_mutex_lock(v->owner->mutex);
    v->rate = rate < 1 ? 1 : rate;
    kubl_mutex_unlock(v->owner->mutex);
    return 1;
}

static int dsnd_set_volume(voice *vp, int volume)
{
    dsnd_voice *v = (dsnd_voice *)vp;
    kubl_mutex_lock(v->owner->mutex);
    // The volume is stored unclamped; dsnd_apply maps out-of-range amplitudes to the ends of the
    // millibel scale.
    v->volume = volume;
    int ok = dsnd_apply(v);
    kubl_mutex_unlock(v->owner->mutex);
    return ok;
}

static int dsnd_set_pan(voice *vp, int pan)
{
    dsnd_voice *v = (dsnd_voice *)vp;
    kubl_mutex_lock(v->owner->mutex);
    // The range is made symmetric, so -0x8000 pans exactly as far left as 0x7FFF pans right.
    v->pan = pan < -0x7FFF ? -0x7FFF : pan > 0x7FFF ? 0x7FFF : pan;
    int ok = dsnd_apply(v);
    kubl_mutex_unlock(v->owner->mutex);
    return ok;
}

static int dsnd_set_loop(voice *vp, int flag)
{
    dsnd_voice *v = (dsnd_voice *)vp;
    kubl_mutex_lock(v->owner->mutex);
    // The flag takes effect only at the next play.
    v->loop = flag;
    kubl_mutex_unlock(v->owner->mutex);
    return 1;
}

static int dsnd_position(voice *vp)
{
    dsnd_voice *v = (dsnd_voice *)vp;
    kubl_mutex_lock(v->owner->mutex);
    // Reports the whole byte under the cursor. A stopped voice reports 0, and so does one that has
    // just run out.
    int position = v->playing ? (int)(v->cursor >> 32) : 0;
    kubl_mutex_unlock(v->owner->mutex);
    return position;
}

static int dsnd_write(voice *vp, int length, const unsigned char *data, int offset)
{
    dsnd_voice *v = (dsnd_voice *)vp;
    int c = v->sample->length;
    // A zero-length write succeeds; a positive length with no data fails.
    if (length <= 0) return 1;
    if (!data) return 0;
    // Only the last c bytes of an over-long write are kept, so its start moves forward by the
    // excess: a ring of 100 with length 250 and offset 0 gives start 150, skips 150 bytes of data
    // and keeps 100.
    long long start = length > c ? (long long)offset + length - c : offset;
    if (length > c) {
        data += length - c;
        length = c;
    }
    // C++ % keeps the sign, so a negative remainder is lifted into 0..c-1: offset -10 in a ring of
    // 100 starts at 90, and the 150 above becomes 50.
    start %= c;
    if (start < 0) start += c;
    // The part up to the ring's end is copied first and the rest goes to its start: start 90 with
    // length 30 puts 10 bytes at 90 and 20 at 0.
    int first = c - (int)start < length ? c - (int)start : length;
    // Copied under the lock, because the callback reads these bytes.
    kubl_mutex_lock(v->owner->mutex);
    memcpy(v->sample->data + start, data, (size_t)first);
    if (first < length) memcpy(v->sample->data, data + first, (size_t)(length - first));
    kubl_mutex_unlock(v->owner->mutex);
    return 1;
}

void kubl_dsound_levels(voice *vp, int *volume_mb, int *pan_mb, int *rate)
{
    // Reports the values that the last dsnd_apply and set_rate stored.
    dsnd_voice *v = (dsnd_voice *)vp;
    *volume_mb = v->volume_mb;
    *pan_mb = v->pan_mb;
    *rate = v->rate;
}

// The entries follow the field order of audio_driver; has_device 1 lets kubl_audio_open try this
// driver.
const audio_driver dsnd_driver = {
    "dsnd", 1,
    dsnd_open, dsnd_open_readback, dsnd_close, dsnd_update, dsnd_mix_block,
    dsnd_create, dsnd_free, dsnd_play, dsnd_set_rate, dsnd_set_volume,
    dsnd_set_pan, dsnd_set_loop, dsnd_position, dsnd_write,
};
