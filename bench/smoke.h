#pragma once
// The smoke mode of the benchmarks (GLINT_BENCH_SMOKE set, as the test run does): every benchmark
// runs once on small inputs so that its result checks execute; its timings mean nothing then.
#include <cstdlib>

namespace glint::bench {

inline bool Smoke()
{
    static const bool smoke = std::getenv("GLINT_BENCH_SMOKE") != nullptr;
    return smoke;
}

// A fixed iteration count, or one in smoke mode.
inline int Iters(int n) { return Smoke() ? 1 : n; }

// n in a real run, small in smoke mode.
inline int Scale(int n, int small) { return Smoke() ? small : n; }

} // namespace glint::bench
