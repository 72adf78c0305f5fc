// A server command text (reliable kind 24).
#include "racing/demo.h"
#include "racing/net_client.h"
#include "racing/race.h"
#include "racing/race_state.h"

#include <cmath>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text((const char *)data, size);
    net_client.race = 3;
    // Set to -1 before every command, so the check below judges only a level this text set.
    erode_level = -1;
    net_server_command(text.c_str());
    if (!std::isfinite(off_course_bias) || !std::isfinite(off_course_scale)) abort();
    if (erode_level > DEMO_ERODE_MAX) abort();   // no stronger than a demo's
    // Every server rule must lie in 0..460800.
    for (int r : server_rules)
        if (r < 0 || r > 460800) abort();
    // The client is reset after each input, so the next command starts from the same state.
    net_client_reset(nullptr);
    return 0;
}
