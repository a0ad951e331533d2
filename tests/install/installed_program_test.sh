#!/bin/sh
# Installs into a fresh prefix and runs the installed program from another
# directory: only the program and its manual page are installed, a text file
# is stored with the built-in dictionary although nothing lies beside the
# program, and it comes back out unchanged.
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

# At level 0 the data region stands as it is: after the header line, the one
# list line and the byte 26 come the type byte 4 (text), the stream's 4-byte
# length (the rest of the archive), its two option bytes, then charset 0, no
# short dictionary, and the main dictionary's suffix "1": the built-in list.
text_part=$(printf 'zelko -0\r\n%d\tnotes.txt\r\n\032' "$(wc -c <notes.txt)" | wc -c)
# shellcheck disable=SC2046
set -- $(od -An -v -tu1 -j "$text_part" notes.zk)
[ "$#" -ge 11 ] || fail "data region of $# bytes"
[ "$1" -eq 4 ] || fail "type $1, not 4 (text): $(cat create.out)"
length=$(($2 * 16777216 + $3 * 65536 + $4 * 256 + $5))
[ "$length" -eq $(($# - 1)) ] || fail "stream length $length, $(($# - 1)) bytes follow the type"
[ $(($6 & 64)) -eq 64 ] || fail "option byte $6 names no dictionary"
[ "$8 $9 ${10} ${11}" = "0 0 1 49" ] || fail "dictionary fields $8 $9 ${10} ${11}, not 0 0 1 \"1\""

cd out
"$zelko" ../notes.zk >extract.out || fail "extract: $(cat extract.out)"
grep -q 'notes.txt: extracted' extract.out || fail "no extraction: $(cat extract.out)"
cmp ../notes.txt notes.txt || fail "extracted file differs"
"$zelko" ../notes.zk >compare.out || fail "compare: $(cat compare.out)"
grep -q 'notes.txt: identical' compare.out || fail "no comparison: $(cat compare.out)"

# Nothing was placed beside the installed program by the runs.
[ "$(ls "$work/prefix/bin")" = zelko ] || fail "beside the program: $(ls "$work/prefix/bin")"
