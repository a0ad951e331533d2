#!/usr/bin/env bash
# Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/ from
# small archives that the built program makes of each filter type. The coded
# seeds come from a program on the tiny tables, as the fuzz build has them:
# coded bytes of the full tables do not decode there.
#
#     fuzz/make_seeds.sh build/zelko build-tiny/zelko
set -euo pipefail
zelko=$(realpath "$1")
tiny=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
corpus=$here/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The inputs: a text, a small executable, a plain file, and an empty one;
# then a few KB of real text and the head of a real Windows DLL (when the
# i686 MinGW runtime is installed), so that the targets start deep inside
# the coded streams; and a file stored under the planted symlink "link/".
printf 'The archive keeps these words.\r\nAnd the words of this line, too.\r\n' > notes.txt
printf 'MZ\x90\xe8\x10\x00\x00\x00\x90\xe9\xf0\xff\xff\xff\x90' > setup.exe
printf 'abc\x00\x1a\xff' > plain.tar
: > empty.tar
head -c 2500 "$here/../docs/format.md" > format.txt
dll=/usr/i686-w64-mingw32/lib/zlib1.dll
if [ -f "$dll" ]; then head -c 2000 "$dll" > runtime.dll; else cp setup.exe runtime.dll; fi
mkdir link
printf 'through the link\n' > link/f.tar

# Bytes of a file from offset (counted from 0) on.
from() { tail -c +"$(($2 + 1))" "$1"; }
# Offset just after the archive's first line.
after_header() { head -n 1 "$1" | wc -c; }
# Offset just after the archive's byte 26.
after_text() { grep -abo $'\x1a' "$1" | head -n 1 | cut -d: -f1 | awk '{print $1 + 1}'; }

rm -rf "$corpus"
mkdir -p "$corpus"/{archive_level0,archive_coded,exe_decoder,text_decoder,text_encoder,dictionary,command_line}
for level in 0 1; do
    target=$([ $level = 0 ] && echo archive_level0 || echo archive_coded)
    program=$([ $level = 0 ] && echo "$zelko" || echo "$tiny")
    for set in "notes.txt" "setup.exe" "plain.tar empty.tar" "notes.txt setup.exe plain.tar" \
               "format.txt" "runtime.dll" "link/f.tar plain.tar"; do
        name=$(echo "$set" | tr ' ./' '___')
        rm -f a.zk
        "$program" -$level a.zk $set > /dev/null
        from a.zk "$(after_header a.zk)" > "$corpus/$target/$name"
    done
done

# The filtered forms of level-0 archives, behind two bytes of call count.
for form in setup.exe:exe_decoder runtime.dll:exe_decoder notes.txt:text_decoder \
            format.txt:text_decoder; do
    file=${form%%:*}
    target=${form##*:}
    rm -f a.zk
    "$zelko" -0 a.zk "$file" > /dev/null
    size=$(wc -c < "$file")
    { printf "\\x$(printf %02x $((size >> 8)))\\x$(printf %02x $((size & 255)))"
      from a.zk "$(($(after_text a.zk) + 1))"; } > "$corpus/$target/$file"
done

cp notes.txt setup.exe plain.tar format.txt "$corpus/text_encoder/"
printf '<p>Some <b>markup</b> and words</p>\n' > "$corpus/text_encoder/page.html"
# The start of the built-in dictionary: its header lines and first words.
head -c 3000 "$here/../src/text/dictionary/built_in_dictionary.dic" > "$corpus/dictionary/head.dic"
# A short dictionary whose second charset pair holds letters above 127.
{ printf '5\n'
  for pair in 1 2 3 4 5 6; do
      if [ $pair = 2 ]; then printf '\xc0\xc1\xc2\n\xe0\xe1\xe2\n'; else printf '\n\n'; fi
  done
  printf 'word\nwords\nother\nthe\n'; } > "$corpus/dictionary/charsets.dic"
printf -- '-4\0a.zk\0notes.txt\0setup.exe' > "$corpus/command_line/create"
printf 'zelko -0\r\n3\tx.tar\r\n11\tdocs/a b\r\n\x1a' > "$corpus/command_line/list"
# The command words: each with its options, a long form, and two misuses.
printf -- '-x\0-f\0-C\0out\0a.zk\0docs/notes.txt' > "$corpus/command_line/extract"
printf -- '--extract\0--force\0--directory=out\0--\0-a.zk\0-m' > "$corpus/command_line/extract_long"
printf -- '-l\0a.zk' > "$corpus/command_line/list_word"
printf -- '--test\0a.zk' > "$corpus/command_line/test_word"
printf -- '-c\0a.zk\0notes.txt\0setup.exe' > "$corpus/command_line/stdout_word"
printf -- '--version\0ignored' > "$corpus/command_line/version"
printf -- '-h' > "$corpus/command_line/help"
printf -- '-t\0a.zk\0extra' > "$corpus/command_line/test_extra"
printf -- '-x\0-C' > "$corpus/command_line/extract_no_directory"
