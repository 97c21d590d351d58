// How many more files the process may open now: the descriptor limit less the descriptors that
// are open. Each picture worker holds one archive open while it reads, so a low limit (ulimit -n)
// lowers the worker count, as too little memory does, instead of failing the run.
#pragma once

#include <cstddef>

namespace vurovaz {

// Descriptors still free, or kPlentyOfDescriptors when the limit is high (or unknown, as on
// Windows, where the C runtime's descriptors are not what a worker's file takes).
inline constexpr std::size_t kPlentyOfDescriptors = 1 << 16;
[[nodiscard]] std::size_t freeDescriptors();

// Descriptors the rest of a run may need while the workers run: the database's temporary file,
// its folder and the folder's listing, with one to spare.
inline constexpr std::size_t kDescriptorsBesideWorkers = 4;

}  // namespace vurovaz
