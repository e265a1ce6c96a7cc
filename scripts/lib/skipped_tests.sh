# shellcheck shell=bash
# Sourced by the scripts that run the suite: print_skipped_tests JUNIT_FILE
# prints a line for each test that ctest's JUnit file lists as skipped.

# Names each test the suite skipped and the reason it gave (the line after
# GoogleTest's "Skipped", or a script's "skipped: ..." line), from ctest's
# JUnit file: ctest's own summary names them but not why.
print_skipped_tests() {
    awk '
        function Unescaped(text) {
            gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text); gsub(/&quot;/, "\"", text)
            gsub(/&apos;/, "\047", text); gsub(/&amp;/, "\\&", text)
            return text
        }
        /<testcase / {
            name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
            skipped = /status="notrun"/; reason = ""; reasonNext = 0; next
        }
        !skipped { next }
        { line = $0; sub(/^[ \t]*<system-out>/, "", line) }
        reasonNext { reason = line; reasonNext = 0 }
        line ~ /: Skipped$/ && reason == "" { reasonNext = 1 }
        line ~ /^skipped: / && reason == "" { reason = substr(line, 10) }
        /<\/testcase>/ {
            printf "test: skipped %s: %s\n", Unescaped(name), reason == "" ? "it gave no reason" : Unescaped(reason)
            skipped = 0
        }
    ' "$1"
}
