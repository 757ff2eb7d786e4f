#!/usr/bin/env bash
# The folder-order check on small trees: a clean one passes; a back edge, a relative include that
# climbs into a higher folder, platform/ reaching into the game and a folder outside the order
# each fail with the file and the include named; so does a README that states another order.
set -euo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-includes"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

failures=0
fail() {
  echo "FAILED: $1" >&2
  failures=$((failures + 1))
}

# A tree whose files include downwards only, with a README that states the order.
fresh() {
  rm -rf "$tree"/*
  mkdir -p "$tree"/src/{ai,combat,match,platform/scene,vocabulary}
  echo 'app > lobby > player > ai > combat > match > account > ui > vocabulary' >"$tree/README.md"
  printf '#include "combat/shooter.h"\n#include "vocabulary/names.h"\n#include "platform/scene/component.h"\n#include <vector>\n' \
    >"$tree/src/ai/tank.cpp"
  printf '#include "shooter.h"\n#include "match/game.h"\n' >"$tree/src/combat/shooter.cpp"
  touch "$tree/src/combat/shooter.h" "$tree/src/match/game.h" "$tree/src/vocabulary/names.h"
  printf '#include "platform/scene/world.h"\n' >"$tree/src/platform/scene/component.cpp"
}

# Runs the check; it must fail and name every expected text.
expect_failure() {
  local name=$1 out
  shift
  if out=$("$check" "$tree" 2>&1); then
    fail "$name: the check passed"
    return
  fi
  for text in "$@"; do
    grep -qF -- "$text" <<<"$out" || fail "$name: no \"$text\" in: $out"
  done
}

fresh
"$check" "$tree" >/dev/null 2>&1 || fail "a tree that includes downwards only did not pass"

fresh
printf '\n#include "ai/tank.h"\n' >>"$tree/src/combat/shooter.cpp"
expect_failure "back edge" 'src/combat/shooter.cpp:4: #include "ai/tank.h"' "combat/ may include only match,"

fresh
printf '#  include "../ai/tank.h"\n' >"$tree/src/match/game.cpp"
touch "$tree/src/ai/tank.h"
expect_failure "relative include" 'src/match/game.cpp:1: #include "../ai/tank.h"'

fresh
printf '#include "match/game.h"\n' >>"$tree/src/platform/scene/component.cpp"
expect_failure "platform into the game" 'src/platform/scene/component.cpp:2: #include "match/game.h"' "platform/ never includes the game"

fresh
mkdir -p "$tree/src/extras"
expect_failure "folder outside the order" "src/extras/: not in the folder order"

fresh
echo 'app > lobby > ai > player' >"$tree/README.md"
expect_failure "README with another order" "README.md: the Layout section must state the folder order"

[ "$failures" -eq 0 ] && echo "check-includes: all cases behave"
exit "$failures"
