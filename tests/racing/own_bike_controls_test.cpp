// The player's keys reach his own bike through the tick, whichever rider the view is on: a
// robot watched with the spy switch does not take his throttle and dab, nor leave his bike
// without them.
#include "race_fixture.h"

#include <vector>

#include "bike/bike_record.h"
#include "shell/globals.h"
#include "shell/main/tick.h"
#include "ui/ui.h"

namespace {

struct Key { std::uint32_t code; int pressed; };
struct KeyQueue { std::vector<Key> keys; size_t next = 0; };

int queue_read(void *ctx, std::uint32_t *code, int *pressed)
{
    auto *q = static_cast<KeyQueue *>(ctx);
    if (q->next == q->keys.size()) return 0;
    *code = q->keys[q->next].code;
    *pressed = q->keys[q->next].pressed;
    ++q->next;
    return 1;
}
int queue_read_until(void *ctx, std::uint32_t *code, int *pressed, int, int) { return queue_read(ctx, code, pressed); }

constexpr std::uint32_t THROTTLE = 0x102D, DAB = 0x109D;

struct OwnBikeControls : RaceField {
    KeyQueue     queue;
    event_source source{queue_read, queue_read_until, &queue, nullptr};

    void SetUp() override
    {
        RaceField::SetUp();
        shell_globals_reset();
        key_bindings[BIND_THROTTLE].key_code = THROTTLE;
        key_bindings[BIND_DAB].key_code = DAB;
        menu_state = MENU_CLOSED;
        paused = 1;   // the controls are set; the race is not stepped
        tick_set_event_source(&source);
        tick_loop_reset(0);
    }
    void TearDown() override
    {
        tick_set_event_source(nullptr);
        paused = 0;
        RaceField::TearDown();
    }
    // One tick in the view given (set each tick: without a loaded track a tick falls back to
    // the title view), the keys pressed or released in it.
    void tick_with(int view, std::vector<Key> keys)
    {
        queue.keys = std::move(keys);
        queue.next = 0;
        view_mode = view;
        tick_run(1.0, 1.0);
    }
};

TEST_F(OwnBikeControls, ThePlayersKeysRideHisBikeWhileARobotIsWatched)
{
    bike *robot = rider(0, CONTROLLER_ROBOT, 40, 100);
    bike *player = rider(4, CONTROLLER_LOCAL, 60, 100);
    struct Case { const char *name; int watched, view; };
    const Case cases[] = {
        {"on board his own bike", 4, VIEW_ONBOARD},
        {"on board the robot", 0, VIEW_ONBOARD},
        {"the chase camera on the robot", 0, VIEW_CHASE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        viewed_slot = c.watched;
        robot->input.throttle = 0.25f;
        robot->input.dab = 0;
        tick_with(c.view, {{THROTTLE, 1}, {DAB, 1}});
        EXPECT_FLOAT_EQ(player->input.throttle, 1.0f);
        EXPECT_FLOAT_EQ(player->input.dab, 1.0f);
        EXPECT_FLOAT_EQ(robot->input.throttle, 0.25f);   // the robot rides on its own
        EXPECT_FLOAT_EQ(robot->input.dab, 0.0f);
        tick_with(c.view, {{THROTTLE, 0}, {DAB, 0}});
        EXPECT_FLOAT_EQ(player->input.throttle, 0.0f);
    }
}

}   // namespace
