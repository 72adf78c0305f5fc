// racing/final_record.h — the riders as they stood when the results closed: what "@results.txt"
// was written from. Once the results are final, the board and the pit board read this rather
// than the bikes, whose gates a peer's game started again (or a late crossing) may still move.
#pragma once

// Copies every ranked rider's gates, gate times, number and finish out of the bikes; called
// where the results are built, so a rebuilt set of results takes a new copy.
void final_record_take(void);
// As the bike accessors answer, for the riders of the close: a gate's tick (-1 when missing or
// not recorded), the gates passed, the race number (never null) and whether he had finished.
int         final_record_gate_time(int slot, int n);
int         final_record_gate_index(int slot);
const char *final_record_number(int slot);
int         final_record_finished(int slot);
