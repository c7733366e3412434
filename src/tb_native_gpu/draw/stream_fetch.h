#pragma once
// The vertex fetch constants of bound streams. A console shader fetches
// stream s through fetch constant 95 - s; the console Direct3D stand-in keeps
// the bound streams in its device record, not in the fetch constants, so a
// fetch from a bound stream's constant reads the buffer the renderer
// recorded for that stream.
#include <array>
#include <cstdint>
#include <optional>

#include "tb_native_gpu/device_record/captured_device_state.h"
#include "tb_native_gpu/draw/vertex_decode.h"

namespace tb::native {

inline constexpr uint32_t kLastStreamFetchSlot = 95;

// The stream whose fetch constant `slot` is, if it is one of the recorded ones.
std::optional<uint32_t> StreamOfFetchSlot(uint32_t slot, size_t streams);

// The source of a fetch from `slot` with the given stride when a buffer is
// bound to its stream and its header lies in guest memory; none otherwise.
// `header_inside` tells whether the buffer header's words can be read.
template <typename Inside, typename Word>
std::optional<VertexSource> BoundStreamSource(const std::array<StreamSource, 16>& streams, uint32_t slot,
                                              uint32_t stride, Inside header_inside, Word word) {
  const auto stream = StreamOfFetchSlot(slot, streams.size());
  if (!stream) return std::nullopt;
  const StreamSource& st = streams[*stream];
  if (st.buffer == 0 || !header_inside(st.buffer + 24, 8)) return std::nullopt;
  VertexSource src;
  src.address = (word(st.buffer + 24) & ~3u) + st.offset;
  src.endian = word(st.buffer + 28) & 3;
  src.stride = stride != 0 ? stride : st.stride;
  return src;
}

}  // namespace tb::native
