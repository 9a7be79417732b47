#!/usr/bin/env bash
# Runs the same benchmark cases of this tree and of REV side by side, alternately, several
# rounds, and prints per case both medians, their ratio and the spread of the per-round ratios.
# Absolute times on a shared machine swing from run to run; ratios taken in one sitting do not.
#
# Usage: scripts/bench-compare.sh REV [FILTER]
#   REV     a commit or branch; built Release, benchmark targets only, in a worktree of its own
#           beside this tree (kept between runs, so the second run builds nothing)
#   FILTER  a Google Benchmark filter (regular expression); default: every case
# Environment:
#   ROUNDS=N                  rounds (default 5); each runs both builds, in alternating order
#   KESTRAVA_BENCH_WORK=DIR   where REV's worktree, the fixtures and the results live
#                             (default: kestrava-bench beside this tree)
#   KESTRAVA_BENCH_SKIP_BUILD=1  run the binaries as they are
# A case is flagged only when every round was more than 10 % slower (CPU, and separately wall).
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ] || [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ]; then
    sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
rev=$1
filter=${2:-.}
rounds=${ROUNDS:-5}
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "ROUNDS must be a whole number above 0" >&2; exit 2; }

here=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
sha=$(git -C "$here" rev-parse --verify --quiet "$rev^{commit}") ||
    { echo "Not a commit: $rev" >&2; exit 2; }
work=${KESTRAVA_BENCH_WORK:-$(dirname "$here")/kestrava-bench}
base=$work/${sha:0:12}
mkdir -p "$work/results"
export KESTRAVA_BENCH_FIXTURES="$work/fixtures"

if [ ! -d "$base" ]; then
    git -C "$here" worktree add --detach "$base" "$sha" >/dev/null
fi

build() {
    # ccache shares objects between the two trees where their sources agree.
    (cd "$1" && export CCACHE_BASEDIR="$1" CCACHE_NOHASHDIR=1 &&
        cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DKESTRAVA_BUILD_TESTS=OFF -DKESTRAVA_BUILD_BENCH=ON >/dev/null &&
        cmake --build build-bench --target kestrava_bench kestrava_ui_bench >/dev/null)
}
if [ -z "${KESTRAVA_BENCH_SKIP_BUILD:-}" ]; then
    echo "Building $rev (${sha:0:12}) in $base/build-bench ..." >&2
    build "$base"
    echo "Building this tree in $here/build-bench ..." >&2
    build "$here"
fi

run_id=$(date -u +%Y%m%dT%H%M%SZ)
out=$work/results/$run_id
mkdir -p "$out"
head_desc="$(git -C "$here" rev-parse --short=12 HEAD)$(git -C "$here" diff --quiet HEAD -- . 2>/dev/null || echo '+changes')"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# One CSV row per case and run: side, round, binary, name, real_ms, cpu_ms.
rows=$out/rows.csv
: >"$rows"
run_side() {  # side tree round
    local side=$1 tree=$2 round=$3 bin csv
    for bin in kestrava_bench kestrava_ui_bench; do
        [ -x "$tree/build-bench/bench/$bin" ] || continue
        csv=$out/$side-$round-$bin.csv
        if ! (cd "$tree" && QT_QPA_PLATFORM=offscreen "build-bench/bench/$bin" \
            --benchmark_filter="$filter" --benchmark_format=csv >"$csv" 2>"$csv.err"); then
            echo "warning: $side $bin failed in round $round (see $csv.err)" >&2
        fi
        # Google Benchmark's CSV: name,iterations,real_time,cpu_time,time_unit,...; names are
        # quoted and may hold commas, so split on the closing quote.
        awk -v side="$side" -v round="$round" -v bin="$bin" '
            /^"/ {
                q = index(substr($0, 2), "\"")
                name = substr($0, 2, q - 1)
                split(substr($0, q + 3), f, ",")
                if (f[2] == "" || f[8] == "true") next   # a case that failed or was skipped
                unit = f[4]
                scale = unit == "ns" ? 1e-6 : unit == "us" ? 1e-3 : unit == "s" ? 1e3 : 1
                printf "%s,%s,%s,%s,%.6f,%.6f\n", side, round, bin, name, f[2] * scale, f[3] * scale
            }' "$csv" >>"$rows"
    done
}
for ((r = 1; r <= rounds; r++)); do
    echo "Round $r of $rounds ..." >&2
    if ((r % 2)); then
        run_side base "$base" "$r"
        run_side head "$here" "$r"
    else
        run_side head "$here" "$r"
        run_side base "$base" "$r"
    fi
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

{
    echo "Run $run_id: this tree ($head_desc) against $rev (${sha:0:12}), filter '$filter',"
    echo "$rounds rounds, $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')),"
    echo "load average before $load_before, after $load_after. Times in ms; ratio = this tree / $rev."
    echo
    printf '%-52s %10s %10s %7s %13s   %10s %10s %7s  %s\n' case "cpu $rev" "cpu now" ratio "round ratios" \
        "wall $rev" "wall now" ratio flag
    cut -d, -f3,4 "$rows" | sort -u | while IFS=, read -r bin name; do
        median() {  # side column
            awk -F, -v s="$1" -v b="$bin" -v n="$name" -v c="$2" \
                '$1 == s && $3 == b && $4 == n { print $c }' "$rows" | sort -g |
                awk '{ v[NR] = $1 } END { if (NR == 0) print ""; else if (NR % 2) print v[(NR + 1) / 2];
                     else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
        }
        bc=$(median base 6) hc=$(median head 6) bw=$(median base 5) hw=$(median head 5)
        if [ -z "$bc" ] || [ -z "$hc" ]; then
            printf '%-52s only in %s\n' "$name" "$([ -z "$bc" ] && echo 'this tree' || echo "$rev")"
            continue
        fi
        # Per-round ratios of the same round's two runs.
        awk -F, -v b="$bin" -v n="$name" '
            $3 == b && $4 == n { k = $2; if ($1 == "base") { bc[k] = $6; bw[k] = $5 } else { hc[k] = $6; hw[k] = $5 } }
            END {
                lo = 1e300; hi = 0; slowc = 1; sloww = 1; any = 0
                for (k in hc) if ((k in bc) && bc[k] > 0 && bw[k] > 0) {
                    any = 1; rc = hc[k] / bc[k]; rw = hw[k] / bw[k]
                    if (rc < lo) lo = rc; if (rc > hi) hi = rc
                    if (rc <= 1.10) slowc = 0; if (rw <= 1.10) sloww = 0
                }
                if (!any) { print "- - -"; exit }
                flag = slowc && sloww ? "SLOWER" : slowc ? "SLOWER(cpu)" : sloww ? "SLOWER(wall)" : ""
                printf "%.2f-%.2f %s\n", lo, hi, flag
            }' "$rows" | {
            read -r spread flag
            awk -v n="$name" -v bc="$bc" -v hc="$hc" -v bw="$bw" -v hw="$hw" -v sp="$spread" -v fl="$flag" \
                'BEGIN { printf "%-52s %10.3f %10.3f %7.2f %13s   %10.3f %10.3f %7.2f  %s\n",
                         n, bc, hc, (bc > 0 ? hc / bc : 0), sp, bw, hw, (bw > 0 ? hw / bw : 0), fl }'
        }
    done
} | tee "$out/summary.txt"
echo "Raw results: $out" >&2
