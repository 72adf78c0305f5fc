// The player's setup onto his bike, whole: refused while the bike moves, and online the server's
// "no_arcade" rule wins over the player's choice.
#include "racing/race.h"
#include "bike/apply_setup.h"
#include "bike/bike.h"
#include "platform/clock.h"
#include "shell/setup.h"
#include <cmath>

int apply_setup(bike *b)
{
    float speed = 0;
    if (dBodyID body = bike_get_frame_body(b)) {
        const dReal *v = dBodyGetLinearVel(body);
        const float x = (float)v[0], y = (float)v[1], z = (float)v[2];
        speed = std::sqrt(x * x + y * y + z * z);
    }
    if (!setup_may_apply(speed, platform_now())) return 0;
    setup_values v = setup_values_now();
    if (net_no_arcade_rule()) v.arcade = 0;
    bike_apply_setup(b, &v);
    return 1;
}
