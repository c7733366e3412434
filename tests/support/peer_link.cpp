/*
 * Runs guest code on a second machine and passes message bytes between machines. Call switches the
 * current guest memory for the length of one slot call; Capture copies a record out of the
 * sender's memory, and Deliver later copies it into the receiver's and runs the handler.
 */
#include "support/peer_link.h"

#include <algorithm>

#include "rex/thread.h"

namespace tb::test {

PeerMachine::PeerMachine() {
  if (!memory_.Reserve()) return;
  rex::StoreF32(base(), kConstA80, 0.0f);
  rex::StoreF32(base(), kConstAD8, 1.0f);
}

PeerMachine::~PeerMachine() { memory_.Release(); }

CallResult PeerMachine::Call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint64_t> ints) {
  struct CurrentBase {
    uint8_t* before = rex::CurrentGuestBase();
    // As a destructor this also runs when an exception not caught below leaves Call.
    ~CurrentBase() { rex::SetCurrentGuestBase(before); }
  } restore;
  rex::SetCurrentGuestBase(base());
  unsigned i = 0;
  for (uint64_t v : ints) ctx_.gpr(3 + i++).u64 = v;
  // Each call starts at the stack's top; registers not set here keep what the last call left.
  ctx_.r1.u64 = kStackBase + kStackSize - rex::kGuestStackTopReserve;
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

void MessageLink::Capture(int from, const uint8_t* base, uint32_t address, uint32_t size) {
  CapturedMessage m;
  m.from = from;
  m.bytes.resize(size);
  rex::ReadBytes(base, address, m.bytes.data(), size);
  sent_.push_back(std::move(m));
}

size_t MessageLink::Deliver(int to, uint8_t* base, uint32_t at,
                            const std::function<void(uint32_t message, const CapturedMessage&)>& receive) {
  size_t n = 0;
  // By index and by copy: a receiver may send messages of its own.
  for (size_t k = 0; k < sent_.size(); ++k) {
    CapturedMessage& m = sent_[k];
    if (m.from == to || std::find(m.delivered_to.begin(), m.delivered_to.end(), to) != m.delivered_to.end()) continue;
    // Marked before the handler runs, so a nested Deliver to this machine skips it. The handler
    // may grow sent_ and move its elements, so m is not used after that.
    m.delivered_to.push_back(to);
    const CapturedMessage copy = m;
    rex::WriteBytes(base, at, copy.bytes.data(), copy.bytes.size());
    receive(at, copy);
    ++n;
  }
  return n;
}

}  // namespace tb::test
