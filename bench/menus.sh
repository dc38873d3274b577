#!/usr/bin/env bash
# Big menus dropped: the milliseconds from the exec of `quorel --menu 1` to
# its panel mapped with a menu of 10,000 and of 100,000 rows, beside a
# resident jgmenu's `jgmenu_run` with a menu of as many lines, and the ratio
# of the two (bench/hotkey.sh --rows N, which says how). The goal for Quorel
# at 10,000 rows is at most 1.0.
#
# Usage: bench/menus.sh [--rounds N] [BUILD_DIRECTORY]   (as bench/hotkey.sh)
set -euo pipefail
for rows in 10000 100000; do "$(dirname "$0")/hotkey.sh" --rows "$rows" "$@"; done
