#!/usr/bin/env bash
# Every section (a "## " heading) of every file in docs/decisions/ has its line in the index,
# docs/decisions/README.md: under the index's heading that links the file, a line
# "- <the section's heading> — <words to search for>"; and every such line names a section of
# its file. Lists what is missing or stale; exit 1 then. The folder is the first argument, else
# the checkout's docs/decisions.
set -euo pipefail
dir="${1:-$(dirname "$0")/../docs/decisions}"
index="$dir/README.md"
missing=0
for file in "$dir"/*.md; do
    name="$(basename "$file")"
    [ "$name" = README.md ] && continue
    # The index lines under the heading that links this file.
    lines="$(awk -v link="]($name)" '
        /^## / { inside = index($0, link) > 0; next }
        inside && /^- / { sub(/^- /, ""); sub(/ — .*/, ""); print }' "$index")"
    if ! grep -q "]($name)" "$index"; then
        echo "$name: no heading of the index links it"
        missing=1
    fi
    while IFS= read -r heading; do
        if ! grep -qxF -- "$heading" <<<"$lines"; then
            echo "$name: \"$heading\" has no line in the index"
            missing=1
        fi
    done < <(sed -n 's/^## //p' "$file")
    while IFS= read -r line; do
        [ -n "$line" ] || continue
        if ! grep -qxF -- "## $line" "$file"; then
            echo "$name: the index line \"$line\" names no section of it"
            missing=1
        fi
    done <<<"$lines"
done
exit "$missing"
