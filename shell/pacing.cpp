// Frame pacing and online time scaling.
#include "shell/pacing.h"
#include "shell/globals.h"
#include "platform/clock.h"
#include "platform/maths.h"
#include <cmath>

double frame_pace(const pacing_clock *clock, double previous_frame_time, const pacing_input *in,
                  double *now_out)
{
    double now = clock->now(clock->ctx);
    double dt = now - previous_frame_time;

    int bucket = 0;
    while (bucket < 7 && !((double)(1 << bucket) * tick > dt)) ++bucket;
    frame_time_counts[bucket]++;

    if (!in->online && in->lock_fps > 0) {
        // At least one frame a second, so that the window's close request is heard.
        double period = 1.0 / (in->lock_fps < 1 ? 1 : in->lock_fps);
        if (period > dt) clock->sleep(clock->ctx, period - dt);
        now = clock->now(clock->ctx);
        dt = period;
    } else if (!in->online && in->warp) {
        dt = 100 * tick;
    } else {
        while (dt < tick) {
            clock->sleep(clock->ctx, tick - dt);
            now = clock->now(clock->ctx);
            dt = now - previous_frame_time;
        }
        const double most = in->online ? ONLINE_FEED_MAX : FRAME_FEED_MAX;
        if (dt > most) dt = most;
    }
    if (dt < frame_time_min) frame_time_min = dt;
    if (dt > frame_time_max) frame_time_max = dt;
    *now_out = now;
    return dt;
}

double online_time_scale(int server_tick, int tick_count, int race_start_tick)
{
    double lag = (double)(server_tick - tick_count - 1) * tick;
    if (lag < 0) return 0.5 + 0.5 * clampd(lag + 1, 0, 1);
    if (tick_count < race_start_tick) return 1 + 3 * clampd(lag, 0, 1);
    // Racing, a small lag is taken up gently; a stall's seconds are made good in a few: a game
    // behind the server's clock sees the others' states late and they see its own late.
    return 1 + clampd(lag, 0, 3);
}

double online_feed(double dt, int server_tick, int tick_count, int race_start_tick)
{
    const double fed = dt * online_time_scale(server_tick, tick_count, race_start_tick);
    return fed < ONLINE_FEED_MAX ? fed : ONLINE_FEED_MAX;
}

static double clock_now(void *) { return platform_now(); }

static void clock_sleep(void *, double seconds)
{
    if (seconds <= 0) return;
    double whole = std::floor(seconds);
    kubl_sleep_for((int)whole, (int)((seconds - whole) * 1e6));
}

const pacing_clock platform_clock = {clock_now, clock_sleep, nullptr};
