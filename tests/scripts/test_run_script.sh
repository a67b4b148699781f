#!/usr/bin/env bash
# scripts/run.sh as a user starts it, with cmake, dpkg-query and the program replaced by stubs
# that note how they were called: it builds the program and the simulator, not the tests, and
# starts the program. Arguments: the source tree and the real build tree (whose target list
# must know every target run.sh names).
set -euo pipefail
SRC="$1"
REAL_BUILD="$2"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/stubs" "$WORK/build/bin"
cat >"$WORK/stubs/cmake" <<'STUB'
#!/usr/bin/env bash
echo "$*" >>"$WORK/cmake.calls"
STUB
cat >"$WORK/stubs/dpkg-query" <<'STUB'
#!/usr/bin/env bash
echo "install ok installed"
STUB
cat >"$WORK/build/bin/vozedaduz" <<'STUB'
#!/usr/bin/env bash
echo "started $*" >>"$WORK/program.calls"
STUB
chmod +x "$WORK/stubs/cmake" "$WORK/stubs/dpkg-query" "$WORK/build/bin/vozedaduz"
export WORK
REAL_CMAKE="$(command -v cmake)"
PATH="$WORK/stubs:$PATH" BUILD_DIR="$WORK/build" DISPLAY=:99 bash "$SRC/scripts/run.sh" --example

fail() { echo "FAIL: $*" >&2; cat "$WORK/cmake.calls" >&2; exit 1; }
build_call="$(grep -- '--build' "$WORK/cmake.calls")" || fail "run.sh did not build"
targets="$(echo "$build_call" | grep -o -- '--target [^ ]*' | cut -d' ' -f2 | sort | tr '\n' ' ' || true)"
[ "$targets" = "devsim vozedaduz " ] || fail "run.sh builds '${targets:-everything}', not the program and devsim alone"
grep -qx "started --example" "$WORK/program.calls" || fail "run.sh did not start the program with its arguments"
known="$("$REAL_CMAKE" --build "$REAL_BUILD" --target help)"
# A here-string, not a pipe: with pipefail, grep -q leaving at its first match can end echo by
# SIGPIPE on a busy machine, which read as a missing target.
for t in $targets; do
  grep -qw -- "$t" <<<"$known" || fail "the build has no target $t"
done
echo "run.sh builds the program and devsim, and starts the program"
