// The results board and the pit board once the results are closed: they show what
// "@results.txt" was written from, whatever the bikes do afterwards. A peer's game that died
// after the finish and was started again rides from gate 0, and its crossings and its number
// reach the bike of its slot.
#include "timing_fixture.h"

#include <cstring>
#include <string>

#include "bike/setters.h"
#include "racing/standings.h"
#include "racing/state_history.h"
#include "ui/hud.h"

namespace {

using FinalBoard = TimingField;

std::string board_lines(void)
{
    hud_race race;
    hud_race_current(&race);
    static results_board_text board;
    hud_results_text(&race, &board);
    std::string all = board.title + std::string("\n");
    for (int i = 0; i < board.row_count; ++i) {
        const results_row &r = board.rows[i];
        all += std::string(r.position) + "|" + r.number + "|" + r.laps + "|" + r.gap + "|" + r.best + "|" + r.best_lap + "\n";
    }
    all += board.total + std::string("\n");
    for (int i = 0; i < board.penalty_count; ++i) all += board.penalties[i] + std::string("\n");
    return all;
}

std::string pit_lines(int slot)
{
    hud_race race;
    hud_race_current(&race);
    static pit_board_text pit;
    if (!hud_pit_board_text(&race, slot, &pit)) return "none";
    return std::string(pit.number) + "|" + pit.place + "|" + pit.gap + "|" + pit.last + "|" + pit.best;
}

TEST_F(FinalBoard, ShowsTheClosedResultsWhateverTheBikesDoAfter)
{
    // Two laps (gates 0..4) from 10 s; the third rider missed gate 3 and pays for it.
    race_start_tick = 1280;
    bike *riders[3];
    const char *numbers[3] = {"12", "7", "345"};
    for (int i = 0; i < 3; ++i) {
        riders[i] = rider(i, CONTROLLER_REMOTE, 40, 60);
        strcpy(riders[i]->number_text, numbers[i]);
    }
    times(riders[0], {2560, 3840, 5120, 6400, 7680});
    times(riders[1], {2600, 3900, 5000, 6300, 7600});
    times(riders[2], {2700, 4000, 5100, -1, 6000});
    history_clear();
    tick_count = 9000;
    standings_update();
    ASSERT_EQ(results_final, 1);
    const std::string board = board_lines(), pit = pit_lines(0);
    // As "@results.txt" has them (its golden test): 7 at 0:49.375, 12 at 0:50.000, 345 at 0:51.000.
    EXPECT_EQ(board, "Final Results\n"
                     "1|  7|L2|  0.000|0:28.906|(2)\n"
                     "2| 12|L2|  0.625|0:30.000|(2)\n"
                     "3|345|L2|  1.000|0:15.625|(2)\n"
                     "Total Race Time: 0:49.375\n"
                     "345 penalized 14.12 seconds for cutting track\n");
    EXPECT_EQ(pit, "12|L2 P2|-0.6 |Last - 0:30.0 |Best - 0:30.0");

    // Rider 12's game died and came back: it rides from gate 0 again, under another number.
    times(riders[0], {9100});
    strcpy(riders[0]->number_text, "99");
    tick_count = 9200;
    standings_update();
    EXPECT_EQ(board_lines(), board);
    EXPECT_EQ(pit_lines(0), pit);

    // A new race's reset opens the results again, and the bikes are read once more.
    standings_reset();
    EXPECT_NE(pit_lines(0), pit);
}

}   // namespace
