// The results board: a dark plate under the title, the column heads, one row per rider with
// every second row lightened, then the race time and the penalties for cutting the track.
// Drawn in the overlay's top-left layout, one unit a line. A field too long for the room above
// the pit board is set in columns side by side, and only past the columns the width allows is
// the whole board drawn smaller.
#include <GL/gl.h>

#include "graphics/font.h"
#include "ui/hud.h"
#include "ui/ui.h"

namespace {

// Units of a column; the cells are right-aligned at these x.
constexpr float COLUMN_WIDTH = 19, COLUMN_GAP = 0.5f, MARGIN = 0.25f;
enum { COLUMNS_MAX = 4 };

struct column_head {
    const char *text;
    float left, right;   // the head is centred over its cells
};
const column_head heads[] = {{"Pos.", 0, 1.75f},    {"No.", 1.75f, 4.25f},   {"Lap", 4.5f, 6.75f},
                             {"Gap", 7, 11},        {"Best Time", 11.5f, 16.5f}, {"BLap", 16.5f, 19}};

void cell(float grey, float right, const char *text)
{
    draw_text_right_shadowed(grey, grey, grey, 1, right, text);
}

// Lines from the top of the plate to its foot with rows_per_column rows in each column.
float board_lines(const results_board_text *board, int rows_per_column)
{
    float lines = 2 + (float)rows_per_column;   // the title, the heads, the rows
    if (board->total[0]) {
        lines += 1;
        if (board->penalty_count > 0) lines += 1 + 0.5f * (float)board->penalty_count;
    }
    return lines + MARGIN;
}

}   // namespace

results_board_layout hud_results_board_layout(const results_board_text *board, float room_lines, float room_width)
{
    results_board_layout layout = {1, board->row_count, 1};
    int most = (int)((room_width - MARGIN + COLUMN_GAP) / (COLUMN_WIDTH + COLUMN_GAP));
    most = most < 1 ? 1 : most > COLUMNS_MAX ? COLUMNS_MAX : most;
    for (int columns = 1; columns <= most; ++columns) {
        const int rows = (board->row_count + columns - 1) / columns;
        layout.columns = columns;
        layout.rows_per_column = rows;
        const float lines = MARGIN + board_lines(board, rows);
        if (lines <= room_lines || board->row_count <= columns) break;
    }
    const float lines = MARGIN + board_lines(board, layout.rows_per_column);
    if (lines > room_lines && room_lines > 0) layout.scale = room_lines / lines;
    return layout;
}

float hud_draw_results_board(const results_board_text *board, int viewed_slot, float room_lines, float room_width)
{
    const results_board_layout layout = hud_results_board_layout(board, room_lines, room_width);
    const float width = (float)layout.columns * COLUMN_WIDTH + (float)(layout.columns - 1) * COLUMN_GAP;
    glPushMatrix();
    // Scaled about the window's top left: the board keeps its corner.
    glTranslatef(0, 1, 0);
    glScalef(layout.scale, layout.scale, 1);
    glTranslatef(MARGIN, -1 - MARGIN, 0);
    // The plate under everything the board says: the scene shows through a little.
    draw_flat_quad(0, 0, 0, 0.6f, 0, 1, width, 1 - board_lines(board, layout.rows_per_column));
    draw_text_centered_shadowed(1, 1, 1, 1, 0, width, board->title);
    for (int c = 0; c < layout.columns; ++c) {
        glPushMatrix();
        glTranslatef((float)c * (COLUMN_WIDTH + COLUMN_GAP), -1, 0);
        for (const column_head &h : heads) draw_text_centered_shadowed(1, 1, 1, 1, h.left, h.right, h.text);
        glTranslatef(0, -1, 0);
        const int first = c * layout.rows_per_column;
        for (int i = first; i < board->row_count && i < first + layout.rows_per_column; ++i) {
            const results_row &row = board->rows[i];
            if (i % 2 == 1) draw_flat_quad(1, 1, 1, 0.12f, 0, 1, COLUMN_WIDTH, 0);
            const float grey = row.slot == viewed_slot ? 1.0f : 0.8f;
            cell(grey, 1.5f, row.position);
            cell(grey, 4, row.number);
            cell(grey, 6.25f, row.laps);
            cell(grey, 11, row.gap);
            cell(grey, 16.5f, row.best);
            cell(grey, 19, row.best_lap);
            glTranslatef(0, -1, 0);
        }
        glPopMatrix();
    }
    if (board->total[0]) {
        glTranslatef(0, -2 - (float)layout.rows_per_column, 0);
        draw_text_shadowed(0.8f, 0.8f, 0.8f, 1, board->total);
        glTranslatef(0, -2, 0);
        glScalef(0.5f, 0.5f, 1);
        glTranslatef(0, 1, 0);   // half-scale lines hang from the top of the full line
        for (int i = 0; i < board->penalty_count; ++i) {
            draw_text_shadowed(1, 0, 0, 1, board->penalties[i]);
            glTranslatef(0, -1, 0);
        }
    }
    glPopMatrix();
    return (width + 2 * MARGIN) * layout.scale;
}
