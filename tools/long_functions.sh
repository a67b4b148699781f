#!/usr/bin/env bash
# Prints every function defined under src/ that spans at least MIN lines (default 100),
# longest first: length, file:line, qualified name.
#
#   tools/long_functions.sh [MIN] [DIR]
#
# Needs Universal Ctags (Debian: apt-get install universal-ctags). A function's span runs
# from the line of its name to its closing brace, as ctags reports it; lambdas count as part
# of the function that holds them. Not run by CI: a reading aid for the one who splits.
set -euo pipefail

min=${1:-100}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=${2:-$here/src}

if ! ctags --version 2>/dev/null | grep -q 'Universal Ctags'; then
  echo "long_functions.sh: Universal Ctags is needed (apt-get install universal-ctags)" >&2
  exit 2
fi

cd "$(dirname "$dir")"
ctags -R --languages=C++ --kinds-C++=f --fields=+ne --extras=-F -u -f - "$(basename "$dir")" |
  awk -F'\t' -v min="$min" '
    {
      line = ""; end = ""; scope = ""
      for (i = 4; i <= NF; i++) {
        if ($i ~ /^line:/) line = substr($i, 6)
        else if ($i ~ /^end:/) end = substr($i, 5)
        else if ($i ~ /^(class|struct|namespace):/) { scope = $i; sub(/^[a-z]+:/, "", scope) }
      }
      if (line == "" || end == "") next
      n = end - line + 1
      if (n < min) next
      name = $1
      gsub(/__anon[0-9a-f]+/, "(anonymous)", scope)
      if (scope != "" && scope != "vz") { sub(/^vz::/, "", scope); name = scope "::" name }
      printf "%5d  %s:%s  %s\n", n, $2, line, name
    }' |
  sort -k1,1nr -k2,2
