// shell/main/hooks.h — every module that reaches a layer below through a hook registers itself
// (ARCHITECTURE.md lists the hooks); this calls them all, in the order their effects rely on.
#pragma once

// Start-up calls it first; so does every other program that runs the game's upper layers (the
// tests of those layers, the benchmarks, the tools, the fuzz targets that need it). Running it
// again changes nothing.
void hooks_install(void);

// The game's own program alone (shell/main/main.cpp) calls this before rutline_main: it is in the
// source the build writes from the shape files it generated (tools/fixed_files_digest.cpp), so the
// libraries, and the tests and tools linking them, do without it.
void fixed_files_digest_register(void);
