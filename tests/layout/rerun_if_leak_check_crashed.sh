#!/usr/bin/env bash
# Runs a test program and, only when the sanitizer build's leak check itself died at the exit
# ("Tracer caught signal" followed by LeakSanitizer's fatal error: the thread that stops the
# others to scan them crashed, no leak was found or reported), runs it once more. Every other
# outcome stands as it is: a failed case, a leak report, a crash of the program, a second crash
# of the check.
set -uo pipefail
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
for try in 1 2; do
  "$@" 2>&1 | tee "$out"
  rc=${PIPESTATUS[0]}
  if [ "$rc" -ne 0 ] && [ "$try" -eq 1 ] &&
     grep -q '^Tracer caught signal' "$out" &&
     grep -q 'LeakSanitizer has encountered a fatal error' "$out" &&
     ! grep -qE '^\[  FAILED  \]|ERROR: (LeakSanitizer: detected|AddressSanitizer)' "$out"; then
    echo "The leak check's tracer crashed at the exit (no leak reported): running once more."
    continue
  fi
  exit "$rc"
done
