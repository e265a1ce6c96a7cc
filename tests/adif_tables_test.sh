#!/usr/bin/env bash
# The copies of ADIF's tables in adif/tables/ hold the rows of the files the
# project was given in the shared folder beside the checkout (their comment
# lines, which the build skips, are the project's own words) (../shared/adif/, or one
# level further up for a work tree in a folder of its own). Skipped (exit 77)
# where no such folder is there, as in a fresh clone elsewhere.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
for shared in "$root/../shared/adif" "$root/../../shared/adif"; do
    [ -d "$shared" ] || continue
    status=0
    for table in "$root"/adif/tables/*.tsv; do
        if ! cmp -s <(grep -v '^#' "$table") <(grep -v '^#' "$shared/$(basename "$table")"); then
            echo "adif/tables/$(basename "$table") is not the file of $shared" >&2
            status=1
        fi
    done
    [ "$status" -eq 0 ] && echo "adif/tables/ holds the rows of the files of $shared"
    exit "$status"
done
echo "skipped: no shared ADIF folder beside the checkout, so nothing to compare"
exit 77
