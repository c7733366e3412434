#pragma once
// What a draw replacement hands the draw path: the record the entry points
// fill and the draw path reads, kept below both.
#include <cstdint>

namespace tb::native {

struct NativeDrawArgs {
  uint32_t device = 0, primitive = 0, count = 0, base_vertex = 0, start_vertex = 0;
  uint32_t immediate_data = 0, immediate_stride = 0;
  bool indices_16bit = false;
  uint32_t index_data = 0;
  bool indices_32bit = false;
};

}  // namespace tb::native
