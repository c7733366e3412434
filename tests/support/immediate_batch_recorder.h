#pragma once
// Doubles of the render layer's immediate batch: every begin points the
// write address at a fresh area of guest memory and every end records what
// was written there, so a test reads back the vertices a primitive emitted.
#include <cstdint>
#include <vector>

#include "support/guest_bench.h"

namespace tb::test {

struct RecordedBatch {
  uint32_t kind = 0;
  uint32_t count = 0;
  uint32_t start = 0;  // the write address the begin handed out
  uint32_t end = 0;    // the write address when the batch was ended (0 while open)
  uint32_t bytes() const { return end - start; }
};

// One vertex as written: x, y, z, then for strides 16 and 24 the colour word,
// and for stride 24 u and v.
struct RecordedVertex {
  float x = 0, y = 0, z = 0;
  uint32_t colour = 0;
  float u = 0, v = 0;
};

class ImmediateBatchRecorder {
 public:
  static constexpr uint32_t kState = 0x82F0CCA0;
  static constexpr uint32_t kArea = 0x83200000;
  static constexpr uint32_t kAreaSize = 0x40000;

  // Doubles the begin and end of the batch on `bench`, whose guest memory
  // is at `base`.
  void Install(GuestBench& bench, uint8_t* base);

  const std::vector<RecordedBatch>& batches() const { return batches_; }
  // The vertices of batch i, read with the given stride (12, 16 or 24).
  std::vector<RecordedVertex> Vertices(size_t i, uint32_t stride) const;

 private:
  uint8_t* base_ = nullptr;
  uint32_t next_ = kArea;
  std::vector<RecordedBatch> batches_;
};

}  // namespace tb::test
