// shell/pacing.h — how much real time a frame feeds to the ticks. Pure over the clock it is
// given, so it can run on a fake one.
#pragma once
#include "platform/clock.h"   // platform_now

struct pacing_clock {
    double (*now)(void *ctx);                  // seconds
    void   (*sleep)(void *ctx, double seconds);
    void   *ctx;
};

struct pacing_input {
    double lock_fps;   // "--lock-fps", 0 off; offline only
    int    warp;       // "--warp"; offline only
    int    online;
};

// The most a frame feeds to the ticks: offline, so that a stall does not run a burst of ticks
// (the race falls behind real time instead); online, where the race keeps the server's clock
// and time not fed is time lost for good, a stall is made good over a few frames of this.
constexpr double FRAME_FEED_MAX = 0.125;
constexpr double ONLINE_FEED_MAX = 0.5;

// Settles the frame time dt since previous_frame_time: a frame shorter than a tick sleeps the
// rest, a longer one counts at most FRAME_FEED_MAX (ONLINE_FEED_MAX online), unless a locked rate
// or warp decides. Counts the frame in frame_time_counts and the shortest and longest frame
// times. *now_out receives the clock reading the frame ends at.
double frame_pace(const pacing_clock *clock, double previous_frame_time, const pacing_input *in,
                  double *now_out);

// Online, how much faster or slower than real time the ticks run, from how far the local tick
// count lags (or leads) the server's: half speed at a second ahead; behind, one and a bit when
// the lag is small, up to four times to make a lag of seconds good in a few.
double online_time_scale(int server_tick, int tick_count, int race_start_tick);
// Online, the time a frame of dt feeds to the ticks: dt scaled as above, at most ONLINE_FEED_MAX.
double online_feed(double dt, int server_tick, int tick_count, int race_start_tick);

// The platform clock and sleep (platform_now reads it, platform/clock.h).
extern const pacing_clock platform_clock;
