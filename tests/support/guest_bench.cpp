/*
 * Runs translated guest code against freshly reserved memory and collects what it leaves in r3 and
 * f1. One register context serves all calls of a test, and doubles installed in function slots
 * record the registers they receive. LogCapture works apart from this, gathering log lines through
 * a sink registered for its lifetime.
 */
#include "support/guest_bench.h"

#include <mutex>

#include <spdlog/sinks/base_sink.h>

#include "rex/logging.h"
#include "rex/thread.h"

namespace tb::test {

void GuestBench::SetUp() {
  ASSERT_TRUE(memory_.Reserve());
  rex::SetCurrentGuestBase(base());
  WriteF32(kConstA80, 0.0f);
  WriteF32(kConstAD8, 1.0f);
}

// Doubles hold raw pointers into recorders_, and rex was given pointers to table_ and the guest
// memory, so all of them are withdrawn while the fixture's members still exist.
void GuestBench::TearDown() {
  rex::ClearAllDoubles();
  rex::SetFunctionTable(nullptr);
  rex::FillIndirectTable(nullptr, nullptr);
  rex::SetCurrentGuestBase(nullptr);
  memory_.Release();
}

// Registers the lists don't cover keep what the previous call left in ctx_: ints {7, 9} sets r3
// and r4, while r5 still holds its old value.
CallResult GuestBench::Call(const rex::GuestFunctionSlot& slot,
                            std::initializer_list<uint64_t> ints,
                            std::initializer_list<double> floats) {
  unsigned i = 0;
  for (uint64_t v : ints) ctx_.gpr(3 + i++).u64 = v;
  i = 0;
  for (double v : floats) ctx_.fpr(1 + i++).f64 = v;
  // A call made while a frame is open (from a double, or from a callback of
  // host code that took one) runs below that frame, as a guest call would.
  const uint32_t top = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  const uint32_t open_frame = ctx_.r1.u32;
  // The first call finds r1 at 0 and starts at top. An open frame is kept only above 0x7FF02000,
  // so the 0x2000 bytes filled below it stay inside the stack, which begins at 0x7FF00000.
  ctx_.r1.u64 = open_frame > kStackBase + kStaleStackBytes && open_frame < top ? open_frame : top;
  // The stack below holds stale words, as a console's does: a local or an
  // argument slot the callee reads before writing it shows.
  rex::FillBytes(base(), ctx_.r1.u32 - kStaleStackBytes, kStaleStackByte, kStaleStackBytes);
  CallResult result;
  try {
    slot.Call(ctx_, base());
  } catch (const rex::GuestCallStopped&) {
    result.stopped = true;
  }
  result.r3 = ctx_.r3.u64;
  result.f1 = ctx_.f1.f64;
  return result;
}

CallResult GuestBench::Call(uint32_t guest_address, std::initializer_list<uint64_t> ints,
                            std::initializer_list<double> floats) {
  rex::GuestFunctionSlot* slot = rex::FindGuestSlot(guest_address);
  if (!slot) {
    ADD_FAILURE() << "no guest function is declared at 0x" << std::hex << guest_address;
    return CallResult{true};
  }
  return Call(*slot, ints, floats);
}

CallRecorder& GuestBench::Double(rex::GuestFunctionSlot& slot, DoubleBody body) {
  // Each recorder is allocated on its own, so the returned reference and the lambda's pointer
  // survive growth of the vector.
  recorders_.push_back(std::make_unique<CallRecorder>());
  CallRecorder* recorder = recorders_.back().get();
  rex::SetDouble(slot, [recorder, body](PPCContext& c, uint8_t* b) {
    RecordedCall call{};
    for (unsigned i = 0; i < 8; ++i) call.r[i] = c.gpr(3 + i).u64;
    for (unsigned i = 0; i < 4; ++i) call.f[i] = c.fpr(1 + i).f64;
    // Recorded before the body runs, so the body's register changes don't show in the entry.
    // Without a body r3 stays untouched and the caller gets its first argument back.
    recorder->calls.push_back(call);
    if (body) body(c, b);
  });
  return *recorder;
}

CallRecorder& GuestBench::Double(const std::string& name, DoubleBody body) {
  rex::GuestFunctionSlot* slot = rex::FindGuestSlot(name);
  if (!slot) {
    ADD_FAILURE() << "no guest function is declared as " << name;
    static CallRecorder none;
    return none;
  }
  return Double(*slot, std::move(body));
}

CallRecorder& GuestBench::Double(uint32_t guest_address, DoubleBody body) {
  rex::GuestFunctionSlot* slot = rex::FindGuestSlot(guest_address);
  if (!slot) {
    ADD_FAILURE() << "no guest function is declared at 0x" << std::hex << guest_address;
    static CallRecorder none;
    return none;
  }
  return Double(*slot, std::move(body));
}

CallRecorder& GuestBench::DoubleReturning(rex::GuestFunctionSlot& slot, uint64_t r3) {
  return Double(slot, [r3](PPCContext& c, uint8_t*) { c.r3.u64 = r3; });
}

void GuestBench::InstallFunctionTable() {
  table_ = rex::BuildFunctionTable();
  rex::SetFunctionTable(table_.data());
  rex::FillIndirectTable(base(), table_.data());
}

struct LogCapture::Sink : spdlog::sinks::base_sink<std::mutex> {
  std::vector<std::string> lines;
  void sink_it_(const spdlog::details::log_msg& msg) override {
    lines.push_back(std::string(spdlog::level::to_string_view(msg.level).data()) + "|" +
                    std::string(msg.logger_name.begin(), msg.logger_name.end()) + "|" +
                    std::string(msg.payload.begin(), msg.payload.end()));
  }
  void flush_() override {}
  std::vector<std::string> snapshot() {
    // base_sink holds mutex_ while it calls sink_it_, so copying under the same lock keeps a
    // logging thread from changing the vector midway.
    std::lock_guard lock(mutex_);
    return lines;
  }
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) { rex::AddSink(sink_); }
LogCapture::~LogCapture() { rex::RemoveSink(sink_); }

std::vector<std::string> LogCapture::lines() const {
  return sink_->snapshot();
}

bool LogCapture::Contains(const std::string& fragment) const {
  for (const auto& line : lines())
    if (line.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace tb::test
