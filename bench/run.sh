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
#
# A second corpus of larger files, one per kind (LARGE_KB, default 2048, each;
# 0 leaves it out), measures zelko alone at several thread counts
# (ZELKO_THREADS 1, 2, 4 and unset) and levels, also on two processors only
# (taskset -c 0,1), and the hand-off round trips between processors come
# from handoff_latency beside the zelko binary when it is there.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
zelko=$(realpath "${1:-$here/build/zelko}")
plain=${2:+$(realpath "$2")}
runs=${RUNS:-3}
cap=$((${CORPUS_KB:-400} * 1024))
large_cap=$((${LARGE_KB:-2048} * 1024))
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
command -v taskset >/dev/null || need+=(util-linux)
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
# --- Threads: larger files, zelko alone ---------------------------------------
# Each kind from many installed files in a fixed order, cut at the cap.
gather_large() {
    local name=$1
    shift
    # Sorted so that the same packages give the same file; the cut closes the pipe.
    LC_ALL=C sort | xargs -d '\n' zcat -f 2>/dev/null | head -c "$large_cap" >"$corpus/large/$name" || true
}
large_files=()
if ((large_cap > 0)); then
    mkdir -p "$corpus/large"
    find /usr/share/doc /usr/share/common-licenses -type f \( -name 'README*' -o -name 'NEWS*' \
        -o -name '*.txt' -o -name 'copyright' \) | gather_large prose.txt
    find /usr/share/doc -type f -name '*.html' | gather_large markup.html
    find /usr/include -type f -name '*.h' | gather_large sources.h
    # A Windows PE file as it is, its first megabytes.
    head -c "$large_cap" /usr/lib/gcc/i686-w64-mingw32/12-win32/libstdc++-6.dll >"$corpus/large/pe.dll"
    large_files=(prose.txt markup.html sources.h pe.dll)
fi
large_total=0
for f in "${large_files[@]}"; do large_total=$((large_total + $(stat -c %s "$corpus/large/$f"))); done

# Configurations: label | level | ZELKO_THREADS (empty: unset) | processors (empty: all).
# Extraction runs on one thread unless ZELKO_THREADS asks for its lanes, which do
# not pay on the machines measured; it is measured at 1 and unset.
# A level's configurations stay together, so that each runs close to the
# one thread it is compared with.
configs=()
for level in 1 4 6 8; do
    configs+=("-$level, 1 thread|$level|1|" "-$level, default|$level||")
    ((level > 4)) && continue
    configs+=("-$level, 2 threads|$level|2|" "-$level, 4 threads|$level|4|"
        "-$level, 1 thread, 2 processors|$level|1|0,1" "-$level, default, 2 processors|$level||0,1")
done
declare -A lsize lctimes ldtimes lctime ldtime lpeak
if ((${#large_files[@]})); then
    # Configurations innermost: the two that a ratio below compares run
    # seconds apart on the same file, so that the machine's drift over the
    # run (on a shared host, the same command's time moves by a third within
    # minutes) falls on both alike.
    for ((r = 0; r < runs; ++r)); do
        echo "== threads round $((r + 1)) of $runs" >&2
        for f in "${large_files[@]}"; do
            for c in "${configs[@]}"; do
                IFS='|' read -r label level threads cpus <<<"$c"
                env=""
                [[ -n $threads ]] && env="ZELKO_THREADS=$threads "
                pin=""
                [[ -n $cpus ]] && pin="taskset -c $cpus "
                d=$work/run
                rm -rf "$d" && mkdir -p "$d/restored"
                cp "$corpus/large/$f" "$d/$f"
                key=$label/$f
                read -r t kb < <(measure "cd $d && ${env}${pin}$zelko -$level $f.zk $f >/dev/null")
                lctimes[$key]+="$t "
                ((kb > ${lpeak[$key]:-0})) && lpeak[$key]=$kb
                lsize[$key]=$(stat -c %s "$d/$f.zk")
                if [[ $threads == 1 || -z $threads ]]; then
                    read -r t kb < <(measure "cd $d/restored && ${env}${pin}$zelko ../$f.zk >/dev/null")
                    ldtimes[$key]+="$t "
                    if ! cmp -s "$corpus/large/$f" "$d/restored/$f"; then
                        echo "$label: $f did not come back identical" >&2
                        failures=$((failures + 1))
                    fi
                fi
                # Every thread count must write the one-thread archive.
                one="-$level, 1 thread/$f"
                if [[ -n ${lsize[$one]:-} && ${lsize[$key]} != "${lsize[$one]}" ]]; then
                    echo "$label: $f archive differs in size from one thread's" >&2
                    failures=$((failures + 1))
                fi
            done
        done
    done
    for c in "${configs[@]}"; do
        label=${c%%|*}
        for f in "${large_files[@]}"; do
            key=$label/$f
            lctime[$key]=$(printf '%s\n' ${lctimes[$key]} | median)
            [[ -n ${ldtimes[$key]:-} ]] && ldtime[$key]=$(printf '%s\n' ${ldtimes[$key]} | median)
        done
    done
fi

latency_tool=$(dirname "$zelko")/handoff_latency
latencies=""
[[ -x $latency_tool ]] && latencies=$("$latency_tool" 2000)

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
declare -A what=(
    [$corpus/prose.txt]="English prose: the licences of /usr/share/common-licenses"
    [$corpus/manual.html]="HTML documentation: bzip2's manual (bzip2-doc)"
    [$corpus/sources.c]="C and C++ sources: C library and libstdc++ headers"
    [$corpus/mingw.dll]="32-bit Windows PE: libgcc_s_dw2-1.dll (gcc-mingw-w64-i686-win32-runtime)"
    [$corpus/elf.bin]="Linux ELF x86-64 program: /usr/bin/ls (coreutils)"
    [$corpus/compressed.gz]="already compressed: Debian changelogs, gzip"
    [$corpus/tree.tar]="mixed tree: tar of docs, Perl modules, a header and a program"
    [$corpus/large/prose.txt]="README, NEWS, copyright and text files of /usr/share/doc"
    [$corpus/large/markup.html]="HTML pages of /usr/share/doc"
    [$corpus/large/sources.h]="C and C++ headers of /usr/include"
    [$corpus/large/pe.dll]="32-bit Windows PE: libstdc++-6.dll (gcc-mingw-w64-i686-win32-runtime)"
)
# The table of a corpus directory's files: name, bytes and what it holds.
corpus_table() {
    local dir=$1 f
    shift
    echo "| file | bytes | content |"
    echo "|---|---|---|"
    for f in "$@"; do echo "| $f | $(stat -c %s "$dir/$f") | ${what[$dir/$f]} |"; done
}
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
    corpus_table "$corpus" "${files[@]}"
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
    if ((${#large_files[@]})); then
        echo
        echo "## Threads"
        echo
        echo "zelko alone on larger files ($large_total bytes, each cut at $((large_cap / 1024)) KiB),"
        echo "with ZELKO_THREADS as given (default: unset) and, where said, on processors 0"
        echo "and 1 only (taskset). Extraction runs on one thread by default; it is measured"
        echo "at 1 and unset."
        echo
        corpus_table "$corpus/large" "${large_files[@]}"
        echo
        printf '| configuration | compress KB/s | extract KB/s | peak memory MB |'
        for f in "${large_files[@]}"; do printf ' %s bpb |' "$f"; done
        echo
        printf '|---|---|---|---|'; for f in "${large_files[@]}"; do printf -- '---|'; done; echo
        for cfg in "${configs[@]}"; do
            label=${cfg%%|*}
            c=0 d=0 p=0
            for f in "${large_files[@]}"; do
                c=$(awk -v a="$c" -v b="${lctime[$label/$f]}" 'BEGIN { print a + b }')
                [[ -n ${ldtime[$label/$f]:-} ]] && d=$(awk -v a="$d" -v b="${ldtime[$label/$f]}" 'BEGIN { print a + b }')
                ((lpeak[$label/$f] > p)) && p=${lpeak[$label/$f]}
            done
            awk -v n="$label" -v t="$large_total" -v c="$c" -v d="$d" -v p="$p" 'BEGIN {
                printf "| %s | %.1f | %s | %.0f |", n, t / c / 1000, (d > 0 ? sprintf("%.1f", t / d / 1000) : ""), p / 1024 }'
            for f in "${large_files[@]}"; do
                printf ' %s |' "$(bpb "${lsize[$label/$f]}" "$(stat -c %s "$corpus/large/$f")")"
            done
            echo
        done
        echo
        echo "Speed of the first over the second in this run, over the larger files, and"
        echo "the lowest and highest per file (compression; extraction where both have it):"
        echo
        echo "| first / second | compress | extract | per file |"
        echo "|---|---|---|---|"
        tpairs=()
        for level in 1 4; do
            tpairs+=("-$level, 2 threads|-$level, 1 thread" "-$level, 4 threads|-$level, 1 thread"
                "-$level, default, 2 processors|-$level, 1 thread, 2 processors")
        done
        for level in 1 4 6 8; do tpairs+=("-$level, default|-$level, 1 thread"); done
        for pair in "${tpairs[@]}"; do
            IFS='|' read -r a b <<<"$pair"
            for f in "${large_files[@]}"; do
                echo "${lctime[$a/$f]} ${ldtime[$a/$f]:-0} ${lctime[$b/$f]} ${ldtime[$b/$f]:-0}"
            done | awk -v n="$a / $b" '{ ca += $1; da += $2; cb += $3; db += $4; r = $3 / $1
                                         if (NR == 1 || r < lo) lo = r; if (NR == 1 || r > hi) hi = r }
                END { printf "| %s | %.2f | %s | %.2f to %.2f |\n", n, cb / ca,
                             (da > 0 && db > 0) ? sprintf("%.2f", db / da) : "", lo, hi }'
        done
    fi
    if [[ -n $latencies ]]; then
        echo
        echo "## Hand-off round trips"
        echo
        echo "Nanoseconds for one round trip of a cache line between two threads pinned to"
        echo "the processors of the row and the column (\`handoff_latency\`, the fastest of"
        echo "four batches of 2000), measured in this run; on a virtual machine the host may"
        echo "move processors, so a later run may see other pairs fast."
        echo
        echo '```'
        echo "$latencies"
        echo '```'
        echo
        echo "$latencies" | awk 'NR > 1 { for (i = 2; i <= NF; ++i) if ($i != "-") print $i }' | sort -n |
            awk '{ v[NR] = $1; if ($1 <= 200) ++c }
                END { printf "Over %d ordered pairs: fastest %d ns, median %d ns, slowest %d ns; %d pairs at 200 ns or less.\n",
                             NR, v[1], v[int((NR + 1) / 2)], v[NR], c }'
    fi
    if ((failures)); then echo; echo "**$failures extractions did not come back identical.**"; fi
} >"$out"
echo "wrote $out" >&2
exit $((failures > 0))
