/*
 * Guest index lists become host index buffers here in steps: read or generate the indices, convert
 * the primitive, optionally hide some triangles, measure the range, then write the indices rebased
 * to its lowest vertex. Fans, strips and quads all come out as plain triangle lists, which is why
 * the later steps can count triangles in threes. The functions share no state; each works on the
 * vectors its caller passes, so the range must be measured on the same list and base vertex that
 * are then written.
 */
#include "tb_native_gpu/draw/draw_convert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "rex/memory.h"

namespace tb::native {
namespace {

uint64_t window_end(uint32_t address) {
  return address >= rex::kHighRangeStart ? rex::kGuestAddressSpace : uint64_t(rex::kHighRangeStart);
}

// Cuts the list into runs between restart values and calls `run(f, end)`
// for each.
template <typename Fn>
void for_each_run(const std::vector<uint32_t>& in, uint32_t restart, Fn run) {
  // The loop runs one step past the last index so that the end closes the final run. With R as
  // restart, 5 6 7 R 8 9 10 gives the runs [0, 3) and [4, 7); neighbouring restarts give no empty
  // run.
  size_t f = 0;
  for (size_t i = 0; i <= in.size(); ++i) {
    if (i == in.size() || in[i] == restart) {
      if (i > f) run(f, i);
      f = i + 1;
    }
  }
}

}  // namespace

bool ReadGuestIndices(const uint8_t* base, uint32_t address, uint32_t count, bool wide,
                      std::vector<uint32_t>* out) {
  out->clear();
  const uint64_t bytes = uint64_t(count) * (wide ? 4 : 2);
  // Summed in 64 bits, so a huge count cannot wrap round and pass the test. On failure `out` is
  // left empty; a count of 0 at a valid address succeeds with an empty list.
  if (address == 0 || uint64_t(address) + bytes > window_end(address)) return false;
  const uint8_t* p = rex::GuestToHost(base, address);
  out->resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (wide) {
      const uint8_t* q = p + 4 * uint64_t(i);
      (*out)[i] = uint32_t(q[0]) << 24 | uint32_t(q[1]) << 16 | uint32_t(q[2]) << 8 | q[3];
    } else {
      const uint8_t* q = p + 2 * uint64_t(i);
      (*out)[i] = uint32_t(q[0]) << 8 | q[1];
    }
  }
  return true;
}

std::vector<uint32_t> SequentialIndices(uint32_t start, uint32_t count) {
  std::vector<uint32_t> out;
  SequentialIndices(start, count, &out);
  return out;
}

void SequentialIndices(uint32_t start, uint32_t count, std::vector<uint32_t>* out) {
  out->resize(count);
  for (uint32_t i = 0; i < count; ++i) (*out)[i] = start + i;
}

bool ConvertPrimitive(uint32_t primitive, const std::vector<uint32_t>& in, uint32_t restart,
                      DrawTopology* topology, std::vector<uint32_t>* out) {
  // `in` and `out` must be different vectors, since this would empty the input.
  out->clear();
  switch (primitive) {
    case kPrimPointList:
    case kPrimLineList:
    case kPrimLineStrip:
      *topology = primitive == kPrimPointList  ? DrawTopology::kPointList
                  : primitive == kPrimLineList ? DrawTopology::kLineList
                                               : DrawTopology::kLineStrip;
      *out = in;
      return true;
    case kPrimTriangleList:
    case kPrimTriangleFan:
    case kPrimTriangleStrip:
    case kPrimQuadList:
      break;
    default:
      return false;
  }
  // Written through a pointer into room for the most a list can give (three
  // indices per input index, six per quad), then cut to what was written.
  out->resize(primitive == kPrimQuadList ? in.size() / 4 * 6 : in.size() * 3);
  uint32_t* w = out->data();
  auto put = [&w](uint32_t a, uint32_t b, uint32_t c) {
    w[0] = a;
    w[1] = b;
    w[2] = c;
    w += 3;
  };
  switch (primitive) {
    case kPrimTriangleList:
      for (size_t i = 0; i + 3 <= in.size(); i += 3) {
        // A triple with a restart value in it is dropped whole, and the next one still starts at a
        // multiple of three.
        if (in[i] == restart || in[i + 1] == restart || in[i + 2] == restart) continue;
        put(in[i], in[i + 1], in[i + 2]);
      }
      break;
    case kPrimTriangleFan:
      for_each_run(in, restart, [&](size_t f, size_t end) {
        for (size_t j = f; j + 2 < end; ++j) put(in[f], in[j + 1], in[j + 2]);
      });
      break;
    case kPrimTriangleStrip:
      for_each_run(in, restart, [&](size_t f, size_t end) {
        for (size_t j = f; j + 2 < end; ++j) {
          // Every second triangle of a strip winds the other way, so its first two corners are
          // swapped: 0 1 2 3 gives (0, 1, 2) and (2, 1, 3). The parity counts from the run's
          // start, because a restart begins the winding anew.
          if ((j - f) & 1)
            put(in[j + 1], in[j], in[j + 2]);
          else
            put(in[j], in[j + 1], in[j + 2]);
        }
      });
      break;
    default:  // quads
      for (size_t i = 0; i + 4 <= in.size(); i += 4) {
        // Split along the diagonal from the second to the fourth corner: 0 1 2 3 gives (0, 1, 3)
        // and (1, 2, 3).
        put(in[i], in[i + 1], in[i + 3]);
        put(in[i + 1], in[i + 2], in[i + 3]);
      }
      break;
  }
  out->resize(size_t(w - out->data()));
  *topology = DrawTopology::kTriangleList;
  return true;
}

HideResult ApplyHide(std::string_view text, uint32_t draw_number, uint32_t primitive,
                     std::vector<uint32_t>* indices, std::vector<uint32_t>* hidden) {
  if (text.empty()) return HideResult::kKeep;
  const std::string copy(text);
  unsigned d = 0, a = 0, b = 0;
  if (std::sscanf(copy.c_str(), "%u:%u-%u", &d, &a, &b) == 3) {
    // Points and lines are kept whole, since their indices do not group in threes. The list must
    // already be converted.
    if (d != draw_number || primitive < kPrimTriangleList) return HideResult::kKeep;
    std::vector<uint32_t> kept;
    kept.reserve(indices->size());
    for (size_t i = 0; i < indices->size(); ++i) {
      const size_t triangle = i / 3;
      if (triangle >= a && triangle <= b) {
        // Records the triangle's position in the list before the cut, once per triangle: hiding
        // triangle 2 pushes 6.
        if (hidden && i % 3 == 0) hidden->push_back(uint32_t(i));
      } else {
        kept.push_back((*indices)[i]);
      }
    }
    *indices = std::move(kept);
    return indices->empty() ? HideResult::kDrop : HideResult::kKeep;
  }
  if (std::sscanf(copy.c_str(), "%u-%u", &a, &b) == 2 && draw_number >= a && draw_number <= b)
    return HideResult::kDrop;
  return HideResult::kKeep;
}

RangeResult ComputeRange(const std::vector<uint32_t>& indices, int32_t base_vertex, int64_t* lowest,
                         uint32_t* vertex_count) {
  if (indices.empty()) return RangeResult::kEmpty;
  auto [lo, hi] = std::minmax_element(indices.begin(), indices.end());
  // Kept signed and in 64 bits, because a negative base vertex can take the sum below zero. The
  // outputs are written only on kOk.
  const int64_t low = int64_t(*lo) + base_vertex;
  const int64_t high = int64_t(*hi) + base_vertex;
  if (low < 0 || high - low > kMaxIndexSpread) return RangeResult::kTooWide;
  *lowest = low;
  *vertex_count = uint32_t(high - low + 1);
  return RangeResult::kOk;
}

uint32_t WriteHostIndices(const std::vector<uint32_t>& indices, int32_t base_vertex, int64_t lowest,
                          uint32_t vertex_count, uint8_t* dest, bool* wide) {
  *wide = vertex_count >= 0xFFFF;
  // Indices 10 to 12 with base vertex 5 have lowest 15, so the shift is -10, stored as 0xFFFFFFF6;
  // adding it to 10 wraps to 0. Every index of the measured list thus lands in 0 to vertex_count -
  // 1. Below 0xFFFF vertices the highest is 0xFFFD, so 16 bits hold it and 0xFFFF is never
  // written.
  const uint32_t shift = uint32_t(int64_t(base_vertex) - lowest);  // added modulo 2^32
  if (*wide) {
    for (size_t i = 0; i < indices.size(); ++i) {
      const uint32_t v = indices[i] + shift;
      std::memcpy(dest + 4 * i, &v, 4);
    }
  } else {
    for (size_t i = 0; i < indices.size(); ++i) {
      const uint16_t h = uint16_t(indices[i] + shift);
      std::memcpy(dest + 2 * i, &h, 2);
    }
  }
  return uint32_t(indices.size() * (*wide ? 4 : 2));
}

}  // namespace tb::native
