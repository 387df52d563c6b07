#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a set time.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     (default: 60 seconds, every target)
# Seeds come from resources/examples and the test data; the corpus grows in
# build-fuzz/corpus/<target>. Any crash, leak, undefined behaviour or time-out
# fails the run; its input lands in build-fuzz/findings/<target>/. The time-out
# is generous: a script at the limits of the expanded list (two million lines)
# takes up to a minute with the sanitizers on a busy machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build="$root/build-fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVELO_BUILD_FUZZ=ON >/dev/null
cmake --build "$build"

# The targets as fuzz/CMakeLists.txt lists them.
mapfile -t all <"$build/fuzz_targets.txt"
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

# Seeds: whole script and settings files for the file targets, single lines and
# numbers for the line and number targets. The scripts that expand to two
# million lines are left out: each run of them takes seconds.
scripts() {
  ls "$root"/resources/examples/*.cnc "$root"/tests/cli/data/*.cnc | grep -v buffer_huge_output
}
seed() {
  local target=$1 dir=$2
  mkdir -p "$dir"
  case $target in
    fuzz_ini_file)
      cp "$root"/resources/examples/*.ini "$root"/tests/cli/data/*.ini "$dir"/ ;;
    fuzz_script_line|fuzz_numbers)
      local n=0
      for file in $(scripts); do
        while IFS= read -r line; do
          line=${line%$'\r'}
          n=$((n + 1))
          if [ "$target" = fuzz_numbers ]; then
            for word in $line; do printf '%s' "${word:1}" >"$dir/seed-$n-${#word}"; done
          else
            printf '%s' "$line" >"$dir/seed-$n"
          fi
        done <"$file"
      done ;;
    fuzz_gcode_program)
      cp "$root"/tests/cli/data/*.ngc "$root"/tests/cli/data/*.nc "$dir"/
      printf 'T 0,25;0,25;0,25\nG21 G90 F100\nG0 Z1\nG1 X3 Y4 Z-1\nG2 X6 Y0 R-3\nG3 I1 J1 Z2\nM0\nT1 M6\nM30\n' \
        >"$dir/with_travel.ngc" ;;
    fuzz_machine_loops)
      # A move of 5 pulses and the job, on a sensor that pulses every fourth read.
      local pulses
      pulses=$(printf 'xx<x%.0s' $(seq 1 60))
      printf '\001\005\001%s' "$pulses" >"$dir/move"
      printf '\200\000\004%s' "$pulses" >"$dir/job" ;;
    fuzz_preview)
      for file in $(scripts); do
        { printf '\005'; cat "$file"; } >"$dir/$(basename "$file")"
      done ;;
    *)
      cp $(scripts) "$dir"/
      if [ "$target" = fuzz_job_preparation ]; then
        { printf 'T 0,04347826087;0,04347826087;0,25\r\n'; cat "$root/tests/cli/data/buffer_job.cnc"; } \
          >"$dir/with_travel.cnc"
      fi ;;
  esac
}

failed=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$findings"
  [ -d "$corpus" ] || seed "$target" "$corpus"
  echo "== $target: $seconds s"
  if ! "$build/bin/$target" "$corpus" -max_total_time="$seconds" -max_len=8192 \
         -timeout=120 -rss_limit_mb=2560 -print_final_stats=1 \
         -artifact_prefix="$findings/" 2>"$build/$target.log"; then
    failed+=("$target")
    tail -n 40 "$build/$target.log"
  fi
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build/$target.log" || true
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found problems in: ${failed[*]}" >&2
  exit 1
fi
