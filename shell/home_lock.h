// shell/home_lock.h — one game at a time keeps its recordings and log in a home folder. The
// first game takes a lock on "game.lock" there (held until the process ends, however it ends);
// a second game started on the same home finds it held, records no demo and logs to standard
// error, so the first game's files are never truncated under it.
#pragma once

// Takes the home folder's lock; 1 when this game holds it (or there is no home folder, or no
// lock file can be made there: a folder that cannot be written keeps no recordings anyway).
int  home_lock_take(void);
// 1 when this game may write the home's recordings and log: the lock is held, or nothing was
// taken yet (tests that record without a start-up).
int  home_lock_held(void);
// What a second game says about it, naming the other game; "" when the lock is held.
const char *home_lock_notice(void);
// Lets go of the lock (tests take it more than once in one process).
void home_lock_release(void);
