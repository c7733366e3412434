/*
 * Guest routines are replaced by host functions that append a FrameEvent to events_ before any
 * scripted body runs. An address with a declared slot is doubled through that slot; a bare address
 * is bound to one of a fixed set of trampolines and enters the function table when Install runs.
 * The handlers are shared by the whole process, so TearDown empties them after a test.
 */
#include "frame_bench.h"

#include <array>
#include <functional>
#include <utility>

namespace tb::test {
namespace {

constexpr size_t kTrampolines = 96;
std::array<std::function<void(PPCContext&, uint8_t*)>, kTrampolines> g_handlers;
size_t g_used = 0;

// A table entry is a plain function pointer and cannot carry captures, so each index has its own
// instantiation that forwards to the std::function at that index.
template <size_t N>
void trampoline(PPCContext& c, uint8_t* b) {
  g_handlers[N](c, b);
}

template <size_t... N>
constexpr std::array<PPCFunc*, kTrampolines> make_trampolines(std::index_sequence<N...>) {
  return {&trampoline<N>...};
}
constexpr auto kTrampolineFns = make_trampolines(std::make_index_sequence<kTrampolines>{});

}  // namespace

void FrameBench::TearDown() {
  // The handlers capture the fixture's this pointer, so they are dropped before the fixture dies.
  for (auto& h : g_handlers) h = nullptr;
  g_used = 0;
  GuestBench::TearDown();
}

void FrameBench::Stub(uint32_t address, const std::string& name, DoubleBody body) {
  auto record = [this, name, body](PPCContext& c, uint8_t* b) {
    FrameEvent e{name, {}, {}};
    // Registers are copied before body runs, since body may overwrite r3 with a result.
    for (unsigned i = 0; i < 8; ++i) e.r[i] = c.gpr(3 + i).u64;
    for (unsigned i = 0; i < 8; ++i) e.f[i] = c.fpr(1 + i).f64;
    events_.push_back(e);
    if (body) body(c, b);
  };
  if (rex::GuestFunctionSlot* slot = rex::FindGuestSlot(address)) {
    Double(*slot, record);
    return;
  }
  // A second double at the same address takes the first one's place.
  for (size_t i = 0; i < extras_.size(); ++i) {
    // extras_ and g_handlers grow together, so index i means the same double in both.
    if (extras_[i].guest == address) {
      g_handlers[i] = record;
      return;
    }
  }
  ASSERT_LT(g_used, kTrampolines);
  g_handlers[g_used] = record;
  extras_.push_back({address, reinterpret_cast<uint64_t>(kTrampolineFns[g_used])});
  ++g_used;
}

void FrameBench::Stub(rex::GuestFunctionSlot& slot, DoubleBody body) {
  Double(slot, [this, name = std::string(slot.name()), body](PPCContext& c, uint8_t* b) {
    FrameEvent e{name, {}, {}};
    for (unsigned i = 0; i < 8; ++i) e.r[i] = c.gpr(3 + i).u64;
    for (unsigned i = 0; i < 8; ++i) e.f[i] = c.fpr(1 + i).f64;
    events_.push_back(e);
    if (body) body(c, b);
  });
}

void FrameBench::StubReturning(uint32_t address, const std::string& name, uint64_t r3) {
  Stub(address, name, [r3](PPCContext& c, uint8_t*) { c.r3.u64 = r3; });
}

void FrameBench::StubReturning(rex::GuestFunctionSlot& slot, uint64_t r3) {
  Stub(slot, [r3](PPCContext& c, uint8_t*) { c.r3.u64 = r3; });
}

void FrameBench::Install() {
  table_ = rex::BuildFunctionTable(extras_);
  rex::SetFunctionTable(table_.data());
}

std::vector<std::string> FrameBench::Names() const {
  std::vector<std::string> names;
  for (const FrameEvent& e : events_) names.push_back(e.name);
  return names;
}

Recorded<FrameEvent> FrameBench::Calls(const std::string& name) const {
  std::vector<FrameEvent> calls;
  for (const FrameEvent& e : events_)
    if (e.name == name) calls.push_back(e);
  return calls;
}

std::vector<std::string> FrameBench::Between(const std::string& from, const std::string& to) const {
  std::vector<std::string> names;
  bool inside = false;
  for (const FrameEvent& e : events_) {
    // Later repeats of from are listed like other names; without a to, the rest of the log is
    // returned.
    if (!inside) {
      inside = e.name == from;
      continue;
    }
    if (e.name == to) break;
    names.push_back(e.name);
  }
  return names;
}

}  // namespace tb::test
