#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (as root) and builds the tree, then
#   tools/setup.sh main              runs the main job on the emulated machine
#   tools/setup.sh test [--sanitize] [--tsan]
#                                    runs every test, each test program as one CTest test
#                                    (TARVO_TEST_BATCH): a g++ release build that fails on
#                                    warnings; with --sanitize also a clang ASan/UBSan build
#                                    (tests labelled "exhaustive" are left out there); with
#                                    --tsan also a clang ThreadSanitizer build of only the
#                                    tests labelled "tsan", which it runs
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-test}
sanitize=0
tsan=0
for arg in "${@:2}"; do
  case "$arg" in
    --sanitize) sanitize=1 ;;
    --tsan) tsan=1 ;;
    *) echo "tools/setup.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

packages=(cmake ninja-build g++ clang libclang-rt-14-dev lld pkg-config ccache python3 git
          libgtest-dev libgmock-dev libbenchmark-dev
          libsqlite3-dev libsodium-dev libtiff-dev libpng-dev libjpeg-dev zlib1g-dev libgif-dev liblcms2-dev
          libmagick++-6.q16-dev libmagickcore-6.q16-6-extra
          colord-data icc-profiles-free libgs-common
          qt6-base-dev fonts-dejavu-core libgl1-mesa-dev
          locales-all libboost-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
# Unity builds compile a target's sources in batches: about a third less compile time. A CI
# machine starts with an empty compiler cache, which would only cost there.
build_options=(-DTARVO_UNITY=ON)
if [ "${CI:-}" = true ]; then build_options+=(-DTARVO_CCACHE=OFF); fi

configure_and_build() {  # dir, then cmake options
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "${build_options[@]}" "$@"
  cmake --build "$dir" -j "$jobs"
}

case "$mode" in
  main)
    configure_and_build build/release -DCMAKE_BUILD_TYPE=Release
    ./build/release/tools/main/TarvoMain
    ;;
  test)
    configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DTARVO_WERROR=ON -DTARVO_TEST_BATCH=ON
    (cd build/release && ctest --output-on-failure -j "$jobs" --timeout 600)
    if [ "$sanitize" = 1 ]; then
      configure_and_build build/asan -DCMAKE_BUILD_TYPE=Debug -DTARVO_SANITIZE=ON -DTARVO_BENCH=OFF \
        -DTARVO_TEST_BATCH=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
      (cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --output-on-failure -j "$jobs" --timeout 900 -LE exhaustive)
    fi
    if [ "$tsan" = 1 ]; then
      # Only the concurrency tests and what they link: the whole tree under TSan would cost
      # CI more than the races it could find elsewhere.
      cmake -S . -B build/tsan -G Ninja "${build_options[@]}" -DCMAKE_BUILD_TYPE=Debug -DTARVO_TSAN=ON -DTARVO_BENCH=OFF \
        -DTARVO_TEST_BATCH=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
      cmake --build build/tsan -j "$jobs" --target tarvo_tsan_tests
      # clang 14's ThreadSanitizer cannot map its shadow memory under a kernel that randomises
      # addresses with more than 28 bits; the tests run without address randomisation where the
      # machine allows it.
      norandom=()
      if setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi
      (cd build/tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        "${norandom[@]}" ctest --output-on-failure -j "$jobs" --timeout 900 -L tsan)
    fi
    ;;
  *)
    echo "usage: tools/setup.sh main|test [--sanitize] [--tsan]" >&2
    exit 2
    ;;
esac
