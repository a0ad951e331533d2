#!/usr/bin/env bash
# Benchmark against the archivers people use instead: builds a corpus of real
# files installed from Debian packages, then compresses and extracts every
# corpus file with every archiver in one run, checks that each file comes back
# identical, and writes the table to docs/benchmarks.md.
#
#   bench/run.sh [ZELKO [PLAIN_ZELKO]]
#
# ZELKO defaults to build/zelko. PLAIN_ZELKO, a binary built with
# -DZELKO_PLAIN=ON, adds a row for its -4, so the same run shows what the
# fast paths buy. RUNS (default 3) sets how many times every measurement is
# repeated; the table gives medians. CORPUS_KB (default 400) caps each corpus
# file. Needs root for the package installs when a competitor is missing.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
zelko=$(realpath "${1:-$here/build/zelko}")
plain=${2:+$(realpath "$2")}
runs=${RUNS:-3}
cap=$((${CORPUS_KB:-400} * 1024))
out=$here/docs/benchmarks.md

# --- Competitors and corpus sources, from Debian packages -------------------
need=()
command -v xz >/dev/null || need+=(xz-utils)
command -v zstd >/dev/null || need+=(zstd)
command -v bzip2 >/dev/null || need+=(bzip2)
command -v brotli >/dev/null || need+=(brotli)
command -v 7z >/dev/null || need+=(p7zip-full)
command -v zpaq >/dev/null || need+=(zpaq)
[[ -f /usr/share/doc/bzip2/manual.html ]] || need+=(bzip2-doc)
[[ -d /usr/lib/gcc/i686-w64-mingw32 ]] || need+=(gcc-mingw-w64-i686-win32-runtime)
[[ -x /usr/bin/time ]] || need+=(time)
if ((${#need[@]})); then
    echo "installing ${need[*]}"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus=$work/corpus
mkdir -p "$corpus"

# Concatenates the given files, cut at the cap, into the named corpus file.
gather() {
    local name=$1
    shift
    # head closes the pipe at the cap; the writer's broken pipe is expected.
    cat "$@" 2>/dev/null | head -c "$cap" >"$corpus/$name" || true
}
gather prose.txt /usr/share/common-licenses/{GPL-3,GFDL-1.3,LGPL-2.1,MPL-2.0,Apache-2.0,Artistic}
gather manual.html /usr/share/doc/bzip2/manual.html
gather sources.c /usr/include/{stdio,stdlib,string,unistd,fcntl,signal,time,wchar,locale,math}.h \
    /usr/include/c++/12/bits/{stl_vector,stl_tree,stl_algo}.h
gather mingw.dll /usr/lib/gcc/i686-w64-mingw32/12-win32/libgcc_s_dw2-1.dll
gather elf.bin /usr/bin/ls
gather compressed.gz $(ls /usr/share/doc/*/changelog.Debian.gz | head -60)
# A mixed tree: a tar of documentation, scripts, headers and a small program.
tar -C / -cf - usr/share/doc/bash usr/share/doc/xz-utils usr/include/zlib.h usr/bin/true \
    usr/share/perl5/Debian 2>/dev/null | head -c "$cap" >"$corpus/tree.tar" || true
files=(prose.txt manual.html sources.c mingw.dll elf.bin compressed.gz tree.tar)
total=0
for f in "${files[@]}"; do total=$((total + $(stat -c %s "$corpus/$f"))); done

# --- Archivers: name | compress IN OUT | extract OUT RESTORED ---------------
# Every command runs in a fresh directory holding a copy of the file; zelko's
# entries give the binary and the level, and it stores the bare file name.
methods=(
    "zelko -1|$zelko -1|"
    "zelko -4|$zelko -4|"
    "zelko -6|$zelko -6|"
    "zelko -8|$zelko -8|"
)
[[ -n $plain ]] && methods+=("zelko -4, plain build|$plain -4|")
methods+=(
    "xz -9e|xz -9e -c IN >OUT|xz -d -c OUT >RESTORED"
    "zstd --ultra -22|zstd -q --ultra -22 -c IN >OUT|zstd -q -d -c OUT >RESTORED"
    "bzip2 -9|bzip2 -9 -c IN >OUT|bzip2 -d -c OUT >RESTORED"
    "brotli -q 11|brotli -q 11 -c IN >OUT|brotli -d -c OUT >RESTORED"
    "7z LZMA2 -mx=9|7z a -bd -t7z -m0=LZMA2 -mx=9 OUT IN >/dev/null|7z e -bd -so OUT >RESTORED"
    "7z PPMd -mx=9|7z a -bd -t7z -m0=PPMd -mx=9 OUT IN >/dev/null|7z e -bd -so OUT >RESTORED"
    "zpaq -m4|zpaq a OUT IN -m4 >/dev/null 2>&1|zpaq x OUT -to RDIR >/dev/null 2>&1"
    "zpaq -m5|zpaq a OUT IN -m5 >/dev/null 2>&1|zpaq x OUT -to RDIR >/dev/null 2>&1"
)

# Runs a shell command under /usr/bin/time; prints "seconds peak_kb", the
# seconds from the clock in nanoseconds (time's own figure has 10 ms steps).
measure() {
    local log=$work/time.log start end
    start=$(date +%s%N)
    /usr/bin/time -v -o "$log" bash -c "$1"
    end=$(date +%s%N)
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')" \
        "$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$log")"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A size ctime dtime peak ctimes dtimes
failures=0
# Rounds go outermost, so that a burst of other work on the machine slows
# every archiver a little rather than one archiver's repeats.
for ((r = 0; r < runs; ++r)); do
    echo "== round $((r + 1)) of $runs" >&2
    for m in "${methods[@]}"; do
        IFS='|' read -r name pack unpack <<<"$m"
        for f in "${files[@]}"; do
            d=$work/run
            rm -rf "$d" && mkdir -p "$d/restored"
            cp "$corpus/$f" "$d/$f"
            if [[ $name == zelko* ]]; then
                read -r binary level <<<"$pack"
                cmd="cd $d && $binary $level $f.zk $f >/dev/null"
                archive=$d/$f.zk
                xcmd="cd $d/restored && $binary ../$f.zk >/dev/null"
                restored=$d/restored/$f
            else
                archive=$d/$f.arc
                cmd="cd $d && ${pack//IN/$f}"
                cmd=${cmd//OUT/$archive}
                xcmd="cd $d/restored && ${unpack//OUT/$archive}"
                xcmd=${xcmd//RESTORED/$d/restored/$f}
                xcmd=${xcmd//RDIR/$d/restored}
                restored=$d/restored/$f
            fi
            key=$name/$f
            read -r t kb < <(measure "$cmd")
            ctimes[$key]+="$t "
            ((kb > ${peak[$key]:-0})) && peak[$key]=$kb
            read -r t kb < <(measure "$xcmd")
            dtimes[$key]+="$t "
            ((kb > ${peak[$key]:-0})) && peak[$key]=$kb
            if ! cmp -s "$corpus/$f" "$restored"; then
                echo "$name: $f did not come back identical" >&2
                failures=$((failures + 1))
            fi
            size[$key]=$(stat -c %s "$archive")
        done
    done
done
for m in "${methods[@]}"; do
    name=${m%%|*}
    echo "== $name" >&2
    for f in "${files[@]}"; do
        key=$name/$f
        ctime[$key]=$(printf '%s\n' ${ctimes[$key]} | median)
        dtime[$key]=$(printf '%s\n' ${dtimes[$key]} | median)
        echo "   $f: ${size[$key]} bytes, ${ctime[$key]} s / ${dtime[$key]} s" >&2
    done
done

# --- The table --------------------------------------------------------------
bpb() { awk -v s="$1" -v n="$2" 'BEGIN { printf "%.3f", s * 8 / n }'; }
{
    echo "# Benchmarks"
    echo
    echo "Written by \`bench/run.sh\` on $(date -u +%Y-%m-%d), $(nproc) cores of"
    echo "$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), a machine shared with other work."
    echo "Every archiver compresses and extracts each corpus file separately, once in each"
    echo "of $runs rounds (every archiver in every round, so that other work on the machine"
    echo "falls on all alike);"
    echo "times are medians, speeds are the corpus size over the sum of the per-file"
    echo "medians (wall clock, so program start and zelko's dictionary file count),"
    echo "peak memory is the largest resident set seen. Every file came back identical"
    echo "in every run unless a line below says otherwise. KB = 1000 bytes."
    echo
    echo "## Corpus ($total bytes, each file cut at $((cap / 1024)) KiB)"
    echo
    echo "| file | bytes | content |"
    echo "|---|---|---|"
    declare -A what=(
        [prose.txt]="English prose: the licences of /usr/share/common-licenses"
        [manual.html]="HTML documentation: bzip2's manual (bzip2-doc)"
        [sources.c]="C and C++ sources: C library and libstdc++ headers"
        [mingw.dll]="32-bit Windows PE: libgcc_s_dw2-1.dll (gcc-mingw-w64-i686-win32-runtime)"
        [elf.bin]="Linux ELF x86-64 program: /usr/bin/ls (coreutils)"
        [compressed.gz]="already compressed: Debian changelogs, gzip"
        [tree.tar]="mixed tree: tar of docs, Perl modules, a header and a program"
    )
    for f in "${files[@]}"; do echo "| $f | $(stat -c %s "$corpus/$f") | ${what[$f]} |"; done
    echo
    echo "## Size in bits per byte"
    echo
    printf '| archiver |'; for f in "${files[@]}"; do printf ' %s |' "$f"; done; echo ' all |'
    printf '|---|'; for f in "${files[@]}"; do printf -- '---|'; done; echo '---|'
    for m in "${methods[@]}"; do
        name=${m%%|*}
        printf '| %s |' "$name"
        sum=0
        for f in "${files[@]}"; do
            printf ' %s |' "$(bpb "${size[$name/$f]}" "$(stat -c %s "$corpus/$f")")"
            sum=$((sum + size[$name/$f]))
        done
        echo " $(bpb $sum $total) |"
    done
    echo
    echo "## Speed and memory"
    echo
    echo "| archiver | compress KB/s | extract KB/s | extract speed / compress speed | peak memory MB |"
    echo "|---|---|---|---|---|"
    for m in "${methods[@]}"; do
        name=${m%%|*}
        c=0 d=0 p=0
        for f in "${files[@]}"; do
            c=$(awk -v a="$c" -v b="${ctime[$name/$f]}" 'BEGIN { print a + b }')
            d=$(awk -v a="$d" -v b="${dtime[$name/$f]}" 'BEGIN { print a + b }')
            ((peak[$name/$f] > p)) && p=${peak[$name/$f]}
        done
        awk -v n="$name" -v t="$total" -v c="$c" -v d="$d" -v p="$p" 'BEGIN {
            printf "| %s | %.1f | %.1f | %.2f | %.0f |\n", n, t / c / 1000, t / d / 1000, c / d, p / 1024 }'
    done
    echo
    echo "## Speed ratios in this run"
    echo
    echo "Speed of the first over the second: over the whole corpus, and the"
    echo "lowest and highest per file (compression)."
    echo
    echo "| first / second | compress | extract | per file |"
    echo "|---|---|---|---|"
    pairs=("zelko -1|zelko -4" "zelko -4|zpaq -m5")
    [[ -n $plain ]] && pairs=("zelko -4|zelko -4, plain build" "${pairs[@]}")
    for pair in "${pairs[@]}"; do
        IFS='|' read -r a b <<<"$pair"
        for f in "${files[@]}"; do echo "${ctime[$a/$f]} ${dtime[$a/$f]} ${ctime[$b/$f]} ${dtime[$b/$f]}"; done |
            awk -v n="$a / $b" '{ ca += $1; da += $2; cb += $3; db += $4; r = $3 / $1
                                  if (NR == 1 || r < lo) lo = r; if (NR == 1 || r > hi) hi = r }
                END { printf "| %s | %.2f | %.2f | %.2f to %.2f |\n", n, cb / ca, db / da, lo, hi }'
    done
    if ((failures)); then echo; echo "**$failures extractions did not come back identical.**"; fi
} >"$out"
echo "wrote $out" >&2
exit $((failures > 0))
