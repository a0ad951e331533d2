#!/bin/bash
# Measures how well zelko stores two English text sets that the built-in word
# list was not built from (the list comes from Brown and SUBTLEXus):
#   tune      the GNU info manuals of sed, wget and grep, as installed;
#   validate  66 manual pages of section 1, rendered to plain text at 80 columns.
# Each set is stored as one file: once as .txt (text transform with the built-in
# list) and once as .tar (a name that the transform leaves alone).
#
#   tools/dictionary/measure.sh [-LEVEL] [BINARY]     (default: -4 build/zelko)
#   SETS="tune" PLAIN=0 tools/dictionary/measure.sh   (one set, transform only)
#
# Prints "set bytes with-transform without-transform"; scratch files go to a
# fresh directory under /tmp. The sets depend on the installed packages'
# versions (info files, man pages, groff), so compare numbers from one machine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
level=-4
if [[ ${1:-} == -[0-9] ]]; then level=$1; shift; fi
zelko=$(realpath "${1:-$here/../../build/zelko}")
sets=${SETS:-tune validate}
plain=${PLAIN:-1}
work=$(mktemp -d /tmp/zelko-measure.XXXXXX)

man_pages="FileCheck-14 activate-global-python-argcomplete addr2line appstreamcli
apt-add-repository apt-transport-https ar b2sum base64 basenc bashbug bc
bear-intercept bin2obj-3.2.2 bugpoint-14 bunzip2 bzcat bzdiff bzexe bzgrep
bzip2recover bzmore c89-gcc c99-gcc callgrind_annotate capsh cat cg_diff chage
chcon chgrp chmcmd chmls choom chrt cksum clear_console cob-config cobcrun colcrt
column corelist cpack cpan5.36-x86_64-linux-gnu cppcheck createuser cscope cut
data2inc-3.2.2 date dbus-daemon dbus-run-session dbus-update-activation-environment
dconf-service debconf-apt-progress debconf-copydb debconf-set-selections debconf
delp df diff dir dirmngr-client dmesg domainname dpkg-buildflags"

make_set() {
    case $1 in
        tune) for f in sed wget grep; do zcat "/usr/share/info/$f.info.gz"; done ;;
        validate) for p in $man_pages; do MANWIDTH=80 man -P cat 1 "$p" 2>/dev/null | col -bx; done ;;
        *) echo "unknown set $1" >&2; exit 1 ;;
    esac
}

store() {  # dir name -> archive size
    (cd "$1" && "$zelko" $level out.zk "$2" > log 2>&1 && stat -c %s out.zk)
}

for s in $sets; do
    mkdir -p "$work/$s.txt" "$work/$s.tar"
    make_set "$s" > "$work/$s.txt/$s.txt"
    cp "$work/$s.txt/$s.txt" "$work/$s.tar/$s.tar"
done
for s in $sets; do
    store "$work/$s.txt" "$s.txt" > "$work/$s.with" &
    if [[ $plain == 1 ]]; then store "$work/$s.tar" "$s.tar" > "$work/$s.without" & fi
done
wait
for s in $sets; do
    without=-
    [[ $plain == 1 ]] && without=$(cat "$work/$s.without")
    echo "$s $(stat -c %s "$work/$s.txt/$s.txt") $(cat "$work/$s.with") $without"
done
rm -rf "$work"
