#pragma once
// The Vulkan interface the benchmarks draw with: headless, and with the
// validation layer on when TB_BENCH_VALIDATION is set (the test command's
// short run), whose messages go to the log as errors.
#include <cstdlib>

#include "rex/render/vulkan.h"

namespace tb {

inline rex::render::VulkanOptions BenchVulkanOptions() {
  rex::render::VulkanOptions o;
  o.surfaces = false;
  o.validation = std::getenv("TB_BENCH_VALIDATION") != nullptr;
  return o;
}

}  // namespace tb
