#!/bin/sh
# Runs the commands that the documentation shows, as a reader would type them,
# in a fresh directory holding a copy of docs/, and checks what they leave.
#   readme: the indented lines of README.md's "A tour" section, with HOME in
#           the fresh directory and build/ standing for the build directory;
#   manual: the .EX blocks of the EXAMPLES section of docs/zelko.1, with the
#           built program first in PATH.
# Each block runs in its own shell from the fresh directory, stopping at the
# first failing command.
# Usage: documented_commands_test.sh readme|manual SOURCE_DIR BUILD_DIR
set -eu
mode=$1
source_dir=$(cd "$2" && pwd)
build_dir=$(cd "$3" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zelko-docs-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Writes each block of commands to $work/blocks/N.sh.
mkdir "$work/blocks"
case $mode in
readme)
    awk -v dir="$work/blocks" '
        /^## / { inTour = ($0 == "## A tour"); next }
        !inTour { next }
        /^    / { if (!open) { n++; open = 1 } print substr($0, 5) > (dir "/" n ".sh"); next }
        /^$/ { next }
        { open = 0 }
    ' "$source_dir/README.md"
    ;;
manual)
    awk -v dir="$work/blocks" '
        /^\.SH/ { inExamples = ($0 == ".SH EXAMPLES"); next }
        !inExamples { next }
        /^\.EX/ { n++; inBlock = 1; next }
        /^\.EE/ { inBlock = 0; next }
        inBlock {
            gsub(/\\-/, "-"); gsub(/\\\(aq/, "\047"); gsub(/\\e/, "\\")
            print > (dir "/" n ".sh")
        }
    ' "$source_dir/docs/zelko.1"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
blocks=$(cd "$work/blocks" && ls | sed "s/\.sh$//" | sort -n)
[ -n "$blocks" ] || fail "no commands found for $mode"
grep -qxF 'find docs -type f | zelko docs.zk' "$work"/blocks/*.sh ||
    fail "the example that stores docs/ is missing"
for command in 'zelko -l ' 'zelko -t ' 'zelko -x ' 'zelko -c '; do
    grep -qF "$command" "$work"/blocks/*.sh || fail "no example runs $command"
done

mkdir "$work/run" "$work/run/home"
cp -R "$source_dir/docs" "$work/run/docs"
ln -s "$build_dir" "$work/run/build"
cd "$work/run"
if [ "$mode" = readme ]; then
    HOME=$work/run/home
    PATH=$HOME/.local/bin:$PATH
else
    PATH=$build_dir:$PATH
fi
export HOME PATH
for n in $blocks; do
    if ! (sh -e "$work/blocks/$n.sh") >"$work/$n.log" 2>&1; then
        echo "--- commands:" >&2
        cat "$work/blocks/$n.sh" >&2
        echo "--- output:" >&2
        cat "$work/$n.log" >&2
        fail "block $n of $mode"
    fi
done

# The archive of docs/ was compared where the files are and extracted
# elsewhere; either way every file came back.
# Result lines are "size TAB name: result", with the progress counter of a
# file past 16 KB (digits and the backspaces that take them back, one or
# more counters a file) removed.
backspace=$(printf '\b')
cat "$work"/*.log | awk -F '\t' -v bs="$backspace" '
    $1 ~ /^[0-9]+$/ && index($2, ": ") { gsub(" +[0-9]+ " bs "+", " "); gsub(/: +/, ": "); print }' >"$work/results"
files=$(find docs -type f | wc -l)
[ "$(grep -c ': identical' "$work/results")" -ge "$files" ] || fail "not every file compared identical"
! grep -q ': differ at\|: not restored\|: skipped\|: file is longer' "$work/results" ||
    fail "a file did not come back: $(cat "$work/results")"
diff -r docs elsewhere/docs || fail "the extracted tree differs"
if [ "$mode" = readme ]; then
    [ -x home/.local/bin/zelko ] || fail "zelko was not installed under ~/.local"
    # Both man commands, the source tree's page and the installed one.
    [ "$(cat "$work"/*.log | grep -c '^ZELKO(1) ')" -ge 2 ] || fail "man did not show both pages"
fi
