#!/usr/bin/env bash
# Installs what is missing, builds an optimised rutline with its generated content, starts it.
# Without a "--track" of your own it starts on the track of your settings ("track=" in the
# settings file), or on the default track when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."

# The options answer at once: from the game already built, or, before the first build, with
# this script's own use (installing and building take minutes).
for arg in "$@"; do
  case $arg in
    --) break ;;
    --help|-h)
      if [ -x build/game/rutline ]; then exec build/game/rutline --help; fi
      echo "Usage: bash scripts/play.sh [OPTION]..."
      echo "Installs what is missing, builds the game and starts it; the options go to the game."
      echo "The game is not built yet: its options are listed by 'bash scripts/play.sh --help'"
      echo "after the first build, or by 'build/game/rutline --help'."
      exit 0 ;;
  esac
done

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DRL_TESTS=OFF -DRL_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"

default_track=ridgeback
for arg in "$@"; do
  case $arg in
    --track|--track=*|--connect|--connect=*|--open-home) exec build/game/rutline "$@" ;;
  esac
done
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
[[ $data_home == /* ]] || data_home=$HOME/.local/share
track=
if [ -f "$data_home/Rutline/config" ]; then
  track=$(sed -n 's/^track=//p' "$data_home/Rutline/config" | tail -n 1 | tr -d '\r')
fi
exec build/game/rutline --track "${track:-$default_track}" "$@"
