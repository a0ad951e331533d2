#!/bin/sh
# Installs into a fresh prefix and runs the installed program from another
# directory: only the program and its manual page are installed, and a text
# file goes into an archive and comes back out unchanged.
# Usage: installed_program_test.sh CMAKE BUILD_DIR
set -eu
cmake=$1
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/zelko-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
(cd "$work/prefix" && find . ! -type d | sort) >"$work/installed"
printf './bin/zelko\n./share/man/man1/zelko.1\n' >"$work/expected"
cmp -s "$work/expected" "$work/installed" || fail "installed files: $(cat "$work/installed")"
zelko=$work/prefix/bin/zelko

mkdir "$work/run" "$work/run/out"
cd "$work/run"
cat >notes.txt <<'TEXT'
The archive stores every file that is named on the command line, and when
it is run again with the name of an existing archive it extracts each file
that does not exist yet and compares each one that does. This is a short
note written in plain English, so that most of its words are found in the
word list that is built into the program.
TEXT
"$zelko" -0 notes.zk notes.txt >create.out || fail "create: $(cat create.out)"

cd out
"$zelko" ../notes.zk >extract.out || fail "extract: $(cat extract.out)"
grep -q 'notes.txt: extracted' extract.out || fail "no extraction: $(cat extract.out)"
cmp ../notes.txt notes.txt || fail "extracted file differs"
"$zelko" ../notes.zk >compare.out || fail "compare: $(cat compare.out)"
grep -q 'notes.txt: identical' compare.out || fail "no comparison: $(cat compare.out)"

# Nothing was placed beside the installed program by the runs.
[ "$(ls "$work/prefix/bin")" = zelko ] || fail "beside the program: $(ls "$work/prefix/bin")"
