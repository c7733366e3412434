#pragma once
// A console Direct3D device of the stand-in for tests: created through the
// library's own entry point, so tests read the device record and the call
// log the way the game's code leaves them.
#include "consolelib/d3d/device_record.h"
#include "console_d3d/console_d3d.h"
#include "support/guest_bench.h"

namespace tb::test {

class D3DBench : public GuestBench {
 protected:
  static constexpr uint32_t kParams = 0x82F80000;  // 124-byte present parameters
  static constexpr uint32_t kDeviceOut = 0x82F80100;

  void SetUp() override {
    GuestBench::SetUp();
    d3d::ResetStandIn();
  }
  void TearDown() override {
    d3d::ResetStandIn();
    GuestBench::TearDown();
  }

  // A device of the given back-buffer size; its address (also at `word`).
  uint32_t CreateDevice(uint32_t width = 1280, uint32_t height = 720,
                        uint32_t word = kDeviceOut) {
    WriteU32(kParams, width);
    WriteU32(kParams + 4, height);
    Call(slots::Direct3D_CreateDevice, {0, 1, 0, 0, kParams, word});
    return ReadU32(word);
  }

  uint64_t ReadU64(uint32_t a) const { return rex::Load64(base(), a); }
  // The argument registers (r3 first) of every logged call of `name`.
  Recorded<d3d::DeviceCall> Calls(const std::string& name) const { return d3d::CallsTo(name); }
  std::vector<std::string> CallNames() const {
    std::vector<std::string> names;
    for (const auto& call : d3d::CallLog()) names.push_back(call.name);
    return names;
  }
};

}  // namespace tb::test
