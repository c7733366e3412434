#pragma once
// The bench of the query tests: the image constants and option words the
// intersection tests, leaf tests and k-d tree queries read, vectors written
// into scratch memory, and calls with stack arguments.
#include <initializer_list>
#include <vector>

#include "scene/query_internal.h"
#include "rex/thread.h"
#include "support/guest_bench.h"
#include "support/kd_tree_builder.h"

namespace tb::test {

class QueryBench : public GuestBench {
 protected:
  static constexpr uint32_t kScratch = 0x84800000;
  static constexpr uint32_t kCallStack = kStackBase + kStackSize - rex::kGuestStackTopReserve;

  void SetUp() override {
    GuestBench::SetUp();
    WriteQueryConstants(base());
    next_ = kScratch;
  }

  // A vector in scratch memory; its address.
  uint32_t Vec(float x, float y, float z) {
    const uint32_t a = next_;
    next_ += 16;
    WriteF32(a, x), WriteF32(a + 4, y), WriteF32(a + 8, z), WriteF32(a + 12, 0);
    return a;
  }
  uint32_t Vec(const scene::qmath::F3& v) { return Vec(v.x, v.y, v.z); }
  uint32_t Words(uint32_t bytes) {
    const uint32_t a = next_;
    next_ += (bytes + 15) & ~15u;
    for (uint32_t i = 0; i < bytes; i += 4) WriteU32(a + i, 0);
    return a;
  }
  scene::qmath::F3 Read3(uint32_t a) const { return scene::qmath::Load3(base(), a); }
  void Write3(uint32_t a, const scene::qmath::F3& v) { scene::qmath::Store3(base(), a, v); }
  void Stack(unsigned position, uint32_t v) { WriteU32(StackArgumentSlot(kCallStack, position) + 4, v); }
  void StackFloat(unsigned position, float v) { WriteF32(StackArgumentSlot(kCallStack, position) + 4, v); }

 private:
  uint32_t next_ = kScratch;
};

}  // namespace tb::test
