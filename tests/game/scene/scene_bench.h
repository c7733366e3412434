#pragma once
// The bench of the scene layer's tests: the game's memory callbacks over a
// bump allocator, a device record whose state-setter tables point at
// recording routines, and one ordered log of every device call with its
// arguments (and the floats of constant uploads as they were at the call).
#include <string>
#include <vector>

#include "render_device/render_device.h"
#include "scene/scene.h"
#include "scene/scene_device.h"
#include "support/guest_bench.h"
#include "support/model_image.h"

// Routines of the tests' own, at free low addresses.
TB_DECLARE_GUEST(TestSceneAllocate, 0x0000E000)
TB_DECLARE_GUEST(TestSceneFill, 0x0000E010)
TB_DECLARE_GUEST(TestSceneCopy, 0x0000E020)
TB_DECLARE_GUEST(TestSceneFree, 0x0000E030)
TB_DECLARE_GUEST(TestRenderState0, 0x0000E100)
TB_DECLARE_GUEST(TestRenderState1, 0x0000E110)
TB_DECLARE_GUEST(TestSamplerState0, 0x0000E200)
TB_DECLARE_GUEST(TestSamplerState1, 0x0000E210)
TB_DECLARE_GUEST(TestSceneCallbackA, 0x0000E300)
TB_DECLARE_GUEST(TestSceneCallbackB, 0x0000E310)
TB_DECLARE_GUEST(TestSceneResolver, 0x0000E320)

namespace tb::test {

struct DeviceCallRecord {
  std::string name;
  uint64_t r[8];
  std::vector<float> data;  // constant uploads: count x 4 floats
};

class SceneBench : public GuestBench {
 protected:
  static constexpr uint32_t kDevice = 0x83200000;
  static constexpr uint32_t kCallbacks = 0x83210000;  // the memory callback table
  static constexpr uint32_t kHeap = 0x60000000;
  // State identifiers whose setters record (byte offsets into the tables).
  static constexpr uint32_t kRenderStateA = 0x10, kRenderStateB = 0x14;
  static constexpr uint32_t kSamplerStateA = 0x0, kSamplerStateB = 0x4;

  void SetUp() override;

  // Writes bytes into guest memory.
  void Put(uint32_t at, const std::vector<uint8_t>& bytes);
  // The device calls since the last Clear, optionally of one name only.
  Recorded<DeviceCallRecord> Calls(const std::string& name = "") const;
  std::vector<std::string> CallNames() const;
  void ClearCalls() { calls_.clear(); }
  uint64_t ReadU64(uint32_t a) const { return rex::Load64(base(), a); }
  void WriteMatrix(uint32_t at, const float m[16]);
  std::vector<float> ReadFloats(uint32_t at, uint32_t n) const;

  uint32_t allocations() const { return allocations_; }
  std::vector<uint32_t> freed;
  uint32_t refuse_allocation_above = 0xFFFFFFFF;

 private:
  void Record(const char* name, rex::GuestFunctionSlot& slot, uint64_t answer = 0);
  std::vector<DeviceCallRecord> calls_;
  uint32_t next_ = kHeap;
  uint32_t allocations_ = 0;
};

}  // namespace tb::test
