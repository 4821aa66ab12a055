#pragma once
// Runs the registered benchmarks; 1 when any of them reported an error (a failed result check
// or a peer that did not run), so that the smoke run fails on it.
namespace glint::bench {
int RunBenchmarks(int argc, char** argv);
}
