#!/usr/bin/env bash
# Golden archives: codes a fixed corpus of files that every Debian 12 machine
# carries at several levels and checks each archive's SHA-256 against the
# recorded one, so any change of the coded bytes shows. Every archive is also
# extracted again and compared with its inputs.
#
#   tools/golden/golden.sh check  ZELKO   compare with tools/golden/archives.sha256
#   tools/golden/golden.sh record ZELKO   write that file anew (after a deliberate format change)
#
# An input whose own SHA-256 differs from tools/golden/inputs.sha256 is
# reported as a changed input, not as a changed archive, and its archives are
# skipped. Exit 0 when every archive that could be built matches. Under CI
# (CI=true), which installs every input's package, an input that is missing
# fails the check instead.
set -euo pipefail

mode=${1:?usage: golden.sh check|record ZELKO}
zelko=$(realpath "${2:?usage: golden.sh check|record ZELKO}")
here=$(cd "$(dirname "$0")" && pwd)
inputs_file=$here/inputs.sha256
archives_file=$here/archives.sha256

# name in the archive -> source path. Text, a licence with markup-like
# structure, a small ELF program, and (when the package is installed) a
# 32-bit Windows DLL for the x86 filter.
declare -A source=(
    [gpl3.txt]=/usr/share/common-licenses/GPL-3
    [apache2.txt]=/usr/share/common-licenses/Apache-2.0
    [lgpl21.txt]=/usr/share/common-licenses/LGPL-2.1
    [true.elf]=/usr/bin/true
    [zlib1.dll]=/usr/i686-w64-mingw32/lib/zlib1.dll
)
# archive name: level and its files, in the order given on the command line.
archives=(
    "mixed-1 -1 gpl3.txt apache2.txt lgpl21.txt true.elf"
    "mixed-4 -4 gpl3.txt apache2.txt lgpl21.txt true.elf"
    "mixed-6 -6 gpl3.txt apache2.txt lgpl21.txt true.elf"
    "small-8 -8 apache2.txt true.elf"
    "exe-1 -1 zlib1.dll"
    "exe-4 -4 zlib1.dll"
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in"

failures=0
declare -A usable=()
for name in "${!source[@]}"; do
    path=${source[$name]}
    expected=$(awk -v n="$name" '$2 == n { print $1 }' "$inputs_file" 2>/dev/null || true)
    if [[ ! -f $path ]]; then
        if [[ ${CI:-} == true ]]; then
            echo "input $name: $path is not installed: FAILED (CI installs it)"
            failures=$((failures + 1))
        else
            echo "input $name: $path is not installed; its archives are skipped"
        fi
        continue
    fi
    actual=$(sha256sum "$path" | cut -d' ' -f1)
    if [[ $mode == check && $actual != "$expected" ]]; then
        echo "input $name: $path has changed (sha256 $actual, recorded $expected); its archives are skipped"
        continue
    fi
    cp "$path" "$work/in/$name"
    usable[$name]=$actual
done

declare -a recorded=()
for line in "${archives[@]}"; do
    read -r archive level files <<<"$line"
    missing=0
    for f in $files; do [[ -n ${usable[$f]:-} ]] || missing=1; done
    if ((missing)); then
        echo "archive $archive: skipped (an input is missing or changed)"
        continue
    fi
    (cd "$work/in" && "$zelko" "$level" "../$archive.zk" $files >/dev/null)
    digest=$(sha256sum "$work/$archive.zk" | cut -d' ' -f1)
    recorded+=("$digest $archive")
    # The archive must read back into the very same files.
    mkdir "$work/out-$archive"
    (cd "$work/out-$archive" && "$zelko" "../$archive.zk" >/dev/null)
    for f in $files; do
        if ! cmp -s "$work/in/$f" "$work/out-$archive/$f"; then
            echo "archive $archive: $f does not come back identical"
            failures=$((failures + 1))
        fi
    done
    if [[ $mode == check ]]; then
        expected=$(awk -v n="$archive" '$2 == n { print $1 }' "$archives_file")
        if [[ $digest == "$expected" ]]; then
            echo "archive $archive ($level, $(stat -c %s "$work/$archive.zk") bytes): unchanged"
        else
            echo "archive $archive ($level): sha256 $digest, recorded ${expected:-none}: CHANGED"
            failures=$((failures + 1))
        fi
    fi
done

if [[ $mode == record ]]; then
    for name in "${!usable[@]}"; do echo "${usable[$name]} $name"; done | sort -k2 >"$inputs_file"
    printf '%s\n' "${recorded[@]}" >"$archives_file"
    echo "recorded ${#recorded[@]} archives"
fi
exit $((failures > 0))
