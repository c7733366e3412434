/*
 * Watching a slot puts a double on the bench that copies the argument registers into the log and
 * then runs the optional body. Names and register records sit in two vectors that grow together,
 * one entry per call. The queries filter them by name and leave the log as it was.
 */
#include "support/call_log.h"

#include <algorithm>

namespace tb::test {

// Double is protected: its address, taken through a derived class, applies
// to any bench.
namespace {
struct BenchAccess : GuestBench {
  using DoubleBySlot = CallRecorder& (GuestBench::*)(rex::GuestFunctionSlot&, DoubleBody);
  static constexpr DoubleBySlot kDouble = &BenchAccess::Double;
  static CallRecorder& DoubleOf(GuestBench& bench, rex::GuestFunctionSlot& slot, DoubleBody body) {
    return (bench.*kDouble)(slot, std::move(body));
  }
};
}  // namespace

void CallLog::Watch(GuestBench& bench, rex::GuestFunctionSlot& slot, DoubleBody body) {
  std::string name = slot.name();
  // The name and body are captured by value because the double outlives this call. The log itself
  // is captured by pointer, so it must live as long as the slot can be called.
  BenchAccess::DoubleOf(bench, slot, [this, name, body](PPCContext& c, uint8_t* b) {
    // The registers are copied before the body runs, since a body that returns a result overwrites
    // r3.
    RecordedCall call{};
    for (unsigned i = 0; i < 8; ++i) call.r[i] = c.gpr(3 + i).u64;
    for (unsigned i = 0; i < 4; ++i) call.f[i] = c.fpr(1 + i).f64;
    names_.push_back(name);
    calls_.push_back(call);
    if (body) body(c, b);
  });
}

void CallLog::Watch(GuestBench& bench, std::initializer_list<rex::GuestFunctionSlot*> slots,
                    const std::map<std::string, DoubleBody>& bodies) {
  for (rex::GuestFunctionSlot* slot : slots) {
    auto it = bodies.find(slot->name());
    Watch(bench, *slot, it == bodies.end() ? DoubleBody{} : it->second);
  }
}

std::vector<std::string> CallLog::Only(std::initializer_list<std::string> keep) const {
  std::vector<std::string> out;
  for (const auto& n : names_)
    if (std::find(keep.begin(), keep.end(), n) != keep.end()) out.push_back(n);
  return out;
}

Recorded<RecordedCall> CallLog::Calls(const std::string& name) const {
  std::vector<RecordedCall> out;
  // Index i is the same call in both vectors.
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) out.push_back(calls_[i]);
  return out;
}

size_t CallLog::Count(const std::string& name) const {
  return static_cast<size_t>(std::count(names_.begin(), names_.end(), name));
}

}  // namespace tb::test
