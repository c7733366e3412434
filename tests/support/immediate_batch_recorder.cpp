/*
 * Stands in for the batch begin and end so that vertices written by guest code can be read back.
 * The begin hands out next_ as the write address, the end reads how far it has moved, and Vertices
 * decodes the bytes between.
 */
#include "support/immediate_batch_recorder.h"

#include <utility>

#include "render_device/render_device.h"

namespace tb::test {

// Double is protected: reached through a derived class for any bench.
namespace {
struct BenchAccess : GuestBench {
  using DoubleBySlot = CallRecorder& (GuestBench::*)(rex::GuestFunctionSlot&, DoubleBody);
  static constexpr DoubleBySlot kDouble = &BenchAccess::Double;
  static void DoubleOf(GuestBench& bench, rex::GuestFunctionSlot& slot, DoubleBody body) {
    (bench.*kDouble)(slot, std::move(body));
  }
};
}  // namespace

void ImmediateBatchRecorder::Install(GuestBench& bench, uint8_t* base) {
  base_ = base;
  BenchAccess::DoubleOf(bench, slots::ImmediateBatchBegin, [this](PPCContext& c, uint8_t* b) {
    RecordedBatch batch;
    batch.kind = c.r4.u32;
    batch.count = c.r5.u32;
    batch.start = next_;
    // The begin stores through r3 but the end reads kState, so callers must pass kState in r3 for
    // the two to agree.
    Store32(b, c.r3.u32, next_);
    batches_.push_back(batch);
  });
  BenchAccess::DoubleOf(bench, slots::ImmediateBatchEnd, [this](PPCContext&, uint8_t* b) {
    if (batches_.empty()) return;
    // An end of 0x83200030 makes the next batch start at 0x83201000.
    batches_.back().end = Load32(b, kState);
    // Each batch gets an area of its own, past anything written so far.
    next_ = (batches_.back().end + 0x1000) & ~0xFFFu;
  });
}

std::vector<RecordedVertex> ImmediateBatchRecorder::Vertices(size_t i, uint32_t stride) const {
  std::vector<RecordedVertex> out;
  const RecordedBatch& batch = batches_.at(i);
  const uint32_t end = batch.end != 0 ? batch.end : Load32(base_, kState);
  // A trailing partial vertex is left out: 50 bytes at stride 24 give two vertices. The stride
  // must not be 0, or the loop would never advance.
  for (uint32_t at = batch.start; at + stride <= end; at += stride) {
    RecordedVertex v;
    v.x = LoadF32(base_, at);
    v.y = LoadF32(base_, at + 4);
    v.z = LoadF32(base_, at + 8);
    if (stride >= 16) v.colour = Load32(base_, at + 12);
    if (stride >= 24) {
      v.u = LoadF32(base_, at + 16);
      v.v = LoadF32(base_, at + 20);
    }
    out.push_back(v);
  }
  return out;
}

}  // namespace tb::test
