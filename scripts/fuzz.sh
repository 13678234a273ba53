#!/usr/bin/env bash
# Fuzzes every reader of outside bytes: builds the libFuzzer targets under
# fuzz/ with clang in build/fuzz (ASan, UBSan and the further checks of
# QM_FUZZ_CHECKS), makes their seed corpora with the fixture makers and runs
# each target for SECONDS (default 60) from its corpus, one after the other.
# Fails on the first crash, leak, timeout or undefined behaviour; the input
# that did it is kept as build/fuzz/artifacts/<target>-crash-... and the run's
# figures are in build/fuzz/logs/<target>.log.
set -euo pipefail
secs=${1:-60}
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build/fuzz"

"$here/scripts/install-deps.sh"
# clang and its libFuzzer runtime, for this script only.
need=()
for p in clang libclang-rt-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQM_FUZZ=ON \
  -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF
cmake --build "$build" -j "${QM_FUZZ_JOBS:-$(nproc)}" --target fuzz_all

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions="$here/tests/lsan.supp":print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

rm -rf "$build/seeds"
"$build/fuzz/qm_fuzz_seeds" "$build/seeds"
mkdir -p "$build/artifacts" "$build/logs"

# Each target with its dictionary (fuzz/<name>.dict).
targets=(
  "fuzz_open_kv kv"
  "fuzz_open_vdv kv"
  "fuzz_open_avi avi"
  "fuzz_open_dv kv"
  "fuzz_avi_chunks avi"
  "fuzz_xml_header xml_header"
  "fuzz_ini ini"
  "fuzz_marathon_sheet marathon"
  "fuzz_marathon_results marathon"
  "fuzz_startlist startlist"
)
failed=()
for entry in "${targets[@]}"; do
  read -r t dict <<<"$entry"
  [ -z "${QM_FUZZ_ONLY:-}" ] || [ "$QM_FUZZ_ONLY" = "$t" ] || continue
  mkdir -p "$build/corpus/$t"
  echo "== $t: ${secs} s"
  if "$build/fuzz/$t" -max_total_time="$secs" -timeout=30 -rss_limit_mb=4096 \
    -dict="$here/fuzz/$dict.dict" -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t-" \
    "$build/corpus/$t" "$build/seeds/$t" >"$build/logs/$t.log" 2>&1; then
    grep -E '^#[0-9]+ +DONE|stat::number_of_executed_units' "$build/logs/$t.log" || true
  else
    echo "$t FAILED:"
    tail -n 60 "$build/logs/$t.log"
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]}"
  exit 1
fi
echo "fuzzing done: no crash"
