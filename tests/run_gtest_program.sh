#!/usr/bin/env bash
# Runs a whole googletest program as one ctest test and passes it only when it
# ran to its end: its exit code is 0, and googletest's closing line names as
# many tests as --gtest_list_tests lists at run time. A program that ends early
# with code 0 would otherwise pass with the rest of its tests unrun.
# Skipped tests are printed ("skipped: <program> <test>"), appended to the file
# TOLVANE_SKIP_LOG when it is set. When TOLVANE_EXPECTED_SKIPS names a file (one
# test name a line; scripts/test.sh takes them from the README), a skip not
# named there fails the program.
# Usage: run_gtest_program.sh [emulator] program [arguments]
set -uo pipefail
emulator=()
case "${1:-}" in *.exe | */*) ;; *) emulator=("$1"); shift ;; esac
program=$1
shift
name=$(basename "$program" .exe)

out=$(mktemp)
trap 'rm -f "$out"' EXIT

# Output goes to a file, not a pipe: a process the program left behind must not
# hold the test open by its inherited output.
"${emulator[@]}" "$program" --gtest_list_tests "$@" >"$out" 2>/dev/null
listed=$(tr -d '\r' <"$out" | grep -c '^  [^ ]')
"${emulator[@]}" "$program" "$@" >"$out" 2>&1
rc=$?
tr -d '\r' <"$out"

ran=$(tr -d '\r' <"$out" | sed -nE 's/^\[==========\] ([0-9]+) tests? from [0-9]+ test suites? ran\..*/\1/p' | tail -n1)
fail=0
if [ $rc -ne 0 ]; then
  echo "$name: exit code $rc"
  fail=1
fi
if [ "${ran:-}" != "$listed" ]; then
  echo "$name: $listed tests listed, but the closing line says ${ran:-nothing}: the program ended early"
  fail=1
fi

# "[  SKIPPED ] Suite.Name (N ms)" once for each skip as it happens.
while read -r test; do
  [ -n "$test" ] || continue
  if [ -z "${TOLVANE_EXPECTED_SKIPS:-}" ]; then
    echo "skipped: $name $test"
  elif grep -qxF "$test" "$TOLVANE_EXPECTED_SKIPS"; then
    echo "skipped: $name $test (expected here)"
  else
    echo "skipped: $name $test (NOT expected: a failure)"
    fail=1
  fi
  [ -n "${TOLVANE_SKIP_LOG:-}" ] && echo "$name $test" >>"$TOLVANE_SKIP_LOG"
done < <(tr -d '\r' <"$out" | sed -nE 's/^\[  SKIPPED \] ([^ ]+) \([0-9]+ ms\)$/\1/p' | sort -u)

exit $fail
