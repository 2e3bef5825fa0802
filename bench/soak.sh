#!/bin/sh
# The long soak: 500 calls on 16 nodes of one BBS, each saving a rumour, a
# sample of them under valgrind. It runs the soak test of the end-to-end
# suite with more calls than CI gives it and prints its figures.
#   bench/soak.sh [build-dir] [calls] [calls-under-valgrind]
set -e
build=${1:-build}
SOAK_CALLS=${2:-500} SOAK_VALGRIND=${3:-8} exec "$build/bin/door_e2e" --gtest_filter='SoakE2E.*'
