#pragma once
// A bench for the frame drivers: every routine they reach, declared or
// reached only by its guest address, is a recording double, and all calls
// land in one log in the order they were made.
#include <cstdint>
#include <string>
#include <vector>

#include "support/guest_bench.h"

namespace tb::test {

struct FrameEvent {
  std::string name;
  uint64_t r[8];  // r3..r10
  double f[8];    // f1..f8
  uint32_t u(unsigned reg) const { return static_cast<uint32_t>(r[reg - 3]); }
};

class FrameBench : public GuestBench {
 protected:
  void TearDown() override;

  // A recording double at a guest address: the declared function there, or
  // the address alone. `body` may set results.
  void Stub(uint32_t address, const std::string& name, DoubleBody body = {});
  void Stub(rex::GuestFunctionSlot& slot, DoubleBody body = {});
  void StubReturning(uint32_t address, const std::string& name, uint64_t r3);
  void StubReturning(rex::GuestFunctionSlot& slot, uint64_t r3);
  // Makes the doubles of bare addresses reachable; after the last Stub.
  void Install();

  std::vector<std::string> Names() const;
  Recorded<FrameEvent> Calls(const std::string& name) const;
  size_t Count(const std::string& name) const { return Calls(name).size(); }
  // The names logged between the first `from` and the next `to`, both left out.
  std::vector<std::string> Between(const std::string& from, const std::string& to) const;

  std::vector<FrameEvent> events_;

 private:
  std::vector<rex::GuestFunctionPair> extras_;
  std::vector<rex::GuestFunctionPair> table_;
};

}  // namespace tb::test
