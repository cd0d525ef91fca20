#!/usr/bin/env bash
# The difficulty table: how often the game's bot wins a stage at a given pace (the seconds it
# waits before every tap), per language, printed as Markdown. Every run opens one stage
# directly (`velunor --level N --seed S --think T`) in a fresh data folder; exit code 0 is a
# victory, 1 a game over. Runs go in parallel over the machine's cores.
#
#   scripts/difficulty.sh                     # the whole table (about a minute on 4 cores)
#   scripts/difficulty.sh -j 4 --think "1 3"  # four runs at a time, two paces only
#
# Options: -j JOBS (default: the number of cores), --think "T ..." (default "0 0.5 1 2 3"),
# --seeds N (seeds 1 to N, default 20), --lang "km en", --sample N (English stages, spread
# evenly from the first to the last, default 30), --bin PATH (default: the release build,
# built first by ./play.sh when it is missing).
set -euo pipefail
VELUNOR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

jobs=$(nproc 2>/dev/null || echo 2)
thinks="0 0.5 1 2 3"
seeds=20
langs="km en"
sample=30
bin="$VELUNOR_ROOT/build/release/app/velunor"

while [ $# -gt 0 ]; do
    case "$1" in
        -j) jobs=$2; shift 2 ;;
        --think) thinks=$2; shift 2 ;;
        --seeds) seeds=$2; shift 2 ;;
        --lang) langs=$2; shift 2 ;;
        --sample) sample=$2; shift 2 ;;
        --bin) bin=$2; shift 2 ;;
        -h|--help) sed -n '2,13p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "difficulty.sh: unknown option $1" >&2; exit 2 ;;
    esac
done

if [ ! -x "$bin" ]; then
    echo "difficulty.sh: building the game first" >&2
    "$VELUNOR_ROOT/play.sh" --help > /dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The number of stages a language has, as the game itself reports it.
last_stage() {
    { "$bin" --lang "$1" --level 1 --words --data-dir "$work/count" --network off 2>/dev/null ||
        true; } | sed -n 's/^.* level 1 of \([0-9][0-9]*\):.*$/\1/p' | head -n 1
}

# Stages to measure: every Khmer stage; an even spread of English ones.
stages_of() {
    local lang=$1 last=$2
    if [ "$lang" = km ] || [ "$last" -le "$sample" ]; then
        seq 1 "$last"
    else
        awk -v n="$sample" -v last="$last" \
            'BEGIN { for (i = 0; i < n; i++) printf "%d\n", 1 + int(i * (last - 1) / (n - 1) + 0.5) }'
    fi
}

: > "$work/runs"
declare -A lasts
for lang in $langs; do
    last=$(last_stage "$lang")
    if [ -z "$last" ]; then
        echo "difficulty.sh: the game does not say how many $lang stages it has" >&2
        exit 1
    fi
    lasts[$lang]=$last
    stages_of "$lang" "$last" > "$work/stages-$lang"
    for think in $thinks; do
        while read -r stage; do
            for seed in $(seq 1 "$seeds"); do
                echo "$lang $think $stage $seed"
            done
        done < "$work/stages-$lang"
    done >> "$work/runs"
done

# One run: prints "lang think stage seed code".
export bin work
run_one() {
    local dir="$work/data-$1-$2-$3-$4" code=0
    "$bin" --headless --lang "$1" --level "$3" --seed "$4" --think "$2" --network off \
        --data-dir "$dir" > /dev/null 2>&1 || code=$?
    rm -rf "$dir"
    echo "$1 $2 $3 $4 $code"
}
export -f run_one
xargs -P "$jobs" -n 4 bash -c 'run_one "$@"' _ < "$work/runs" > "$work/results"

# Exit codes other than 0 and 1 mean a run that did not play its stage: say so, count it lost.
if awk '$5 != 0 && $5 != 1 { bad++ } END { exit bad ? 0 : 1 }' "$work/results"; then
    echo "difficulty.sh: some runs did not play their stage:" >&2
    awk '$5 != 0 && $5 != 1 { print "  --lang " $1 " --level " $3 " --seed " $4 " --think " $2 ": exit " $5 }' \
        "$work/results" | head -n 10 >&2
fi

name() { [ "$1" = km ] && echo Khmer || echo English; }

header="| seconds per tap |"
rule="|---|"
for lang in $langs; do
    last=${lasts[$lang]}
    first=$(head -n 1 "$work/stages-$lang")
    count=$(wc -l < "$work/stages-$lang")
    from=$(( (2 * last) / 3 + 1 ))
    if [ "$lang" = km ]; then
        header="$header $(name "$lang"), stages $first–$last |"
    else
        header="$header $(name "$lang"), $count of $last stages |"
    fi
    header="$header $(name "$lang"), stages $from–$last |"
    rule="$rule---|---|"
done

echo "$header"
echo "$rule"
for think in $thinks; do
    row="| $think |"
    for lang in $langs; do
        from=$(( (2 * ${lasts[$lang]}) / 3 + 1 ))
        row="$row $(awk -v l="$lang" -v t="$think" -v from="$from" '
            $1 == l && $2 == t { n++; w += ($5 == 0); if ($3 >= from) { tn++; tw += ($5 == 0) } }
            function cell(won, runs) {
                return runs ? sprintf("%d of %d (%.1f %%)", won, runs, 100 * won / runs) : "–"
            }
            END { printf "%s | %s", cell(w, n), cell(tw, tn) }' "$work/results") |"
    done
    echo "$row"
done
echo
seedtext="seeds 1 to $seeds"
[ "$seeds" = 1 ] && seedtext="seed 1"
echo "Each cell: the bot's victories over the runs, every stage with $seedtext, each run opened"
echo "directly in a fresh data folder."
if [ -f "$work/stages-en" ]; then
    echo "English stages: $(paste -sd, "$work/stages-en" | sed 's/,/, /g')."
fi
