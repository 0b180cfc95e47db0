#pragma once

#include <cstdint>

namespace e2d_bench {

/** Every C++ heap allocation the benchmark program has made so far (operator new is replaced
 *  once for the whole program). Read it before and after the work being measured. */
std::uint64_t allocationCount();

} // namespace e2d_bench
