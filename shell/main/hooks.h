// shell/main/hooks.h — every module that reaches a layer below through a hook registers itself
// (ARCHITECTURE.md lists the hooks); this calls them all, in the order their effects rely on.
#pragma once

// Start-up calls it first; so does every other program that runs the game's upper layers (the
// tests of those layers, the benchmarks, the tools, the fuzz targets that need it). Running it
// again changes nothing.
void hooks_install(void);
