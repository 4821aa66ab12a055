// The main of every benchmark program that has none of its own.
#include "bench/support/run.h"

int main(int argc, char** argv) { return glint::bench::RunBenchmarks(argc, argv); }
