#!/bin/sh
# The long soak: 500 calls on 16 nodes of one BBS, each saving a rumour, a
# sample of them under valgrind. It runs the soak test of the end-to-end
# suite with more calls than CI gives it and prints its figures; then the
# store's lock under load: 64 doors saving at once (bench_store_lock, one
# round), the wait for the lock and the time each door holds it.
#   bench/soak.sh [build-dir] [calls] [calls-under-valgrind]
set -e
build=${1:-build}
SOAK_CALLS=${2:-500} SOAK_VALGRIND=${3:-8} "$build/bin/door_e2e" --gtest_filter='SoakE2E.*'
exec "$build/bench/bench_store_lock" 64 1
