// bench/bench_game.h — where the build keeps the game the benchmarks read: <build>/bench/bench_x
// finds it in <build>/game/.
#pragma once
#include <unistd.h>

#include <string>

inline std::string bench_game_folder(void)
{
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    std::string path(exe, (size_t)n);
    path = path.substr(0, path.rfind('/'));
    return path.substr(0, path.rfind('/') + 1) + "game/";
}
