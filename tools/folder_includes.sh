#!/usr/bin/env bash
# The picture of the program's folders: which folder of src/ includes headers of which other,
# and how many times. Prints one line per pair, "from -> to  count"; with --dot it prints a
# Graphviz graph instead (render it with `dot -Tpng`, package graphviz).
# Usage: tools/folder_includes.sh [--dot] [FOLDER]   (FOLDER under src/, default: all of src/)
# Example: tools/folder_includes.sh platform       the rooms of the platform layer and their ties
set -euo pipefail
cd "$(dirname "$0")/../src"
dot=0
if [ "${1:-}" = "--dot" ]; then dot=1; shift; fi
inside="${1:-}"
find . \( -name '*.h' -o -name '*.cpp' \) -print0 | xargs -0 grep -H -E '^#include "[^"]+"' |
  sed -E 's|^\./||; s|:#include "([^"]+)".*| \1|' |
  while read -r file inc; do [ -f "$inc" ] && echo "${file%/*} ${inc%/*}"; done |
  awk -v dot="$dot" -v inside="$inside" '
    $1 != $2 && (inside == "" || (index($1 "/", inside "/") == 1 && index($2 "/", inside "/") == 1)) { n[$1 " -> " $2]++ }
    END {
      if (dot) print "digraph folders {\n  node [shape=box, fontname=\"sans\"];"
      for (k in n) { split(k, p, " -> ")
        if (dot) printf "  \"%s\" -> \"%s\" [label=\"%d\"];\n", p[1], p[2], n[k]
        else printf "%-28s -> %-28s %d\n", p[1], p[2], n[k] }
      if (dot) print "}"
    }' | { if [ "$dot" = 1 ]; then cat; else sort; fi; }
