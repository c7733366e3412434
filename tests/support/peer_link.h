#pragma once
// Two consoles of one network game inside one test, before the network stack
// exists. The bench's guest memory is one machine; a PeerMachine is a second
// guest memory with registers and a stack of its own. A MessageLink carries
// messages between them as the network would: the sender's double captures
// the bytes of the message record it built in its own memory, and Deliver
// writes each record into the receiver's memory and hands its address to the
// receive handler there.
//
// Doubles are shared by both machines (the call seam is global): a double
// that must answer per machine looks at the base it is handed.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "support/guest_bench.h"
#include "tb_pch.h"

namespace tb::test {

class PeerMachine {
 public:
  static constexpr uint32_t kStackBase = 0x7FE00000;
  static constexpr uint32_t kStackSize = 0x40000;

  PeerMachine();
  ~PeerMachine();
  PeerMachine(const PeerMachine&) = delete;
  PeerMachine& operator=(const PeerMachine&) = delete;

  // False when the host refused the second reservation.
  bool ok() const { return static_cast<bool>(memory_); }
  uint8_t* base() const { return memory_.base(); }
  PPCContext& ctx() { return ctx_; }

  // A call on this machine: its memory is the current guest memory for the
  // call and the one before is current again afterwards.
  CallResult Call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint64_t> ints = {});

 private:
  rex::GuestMemory memory_;
  PPCContext ctx_{};
};

struct CapturedMessage {
  int from = 0;  // the sending machine's number, as the test names machines
  std::vector<uint8_t> bytes;
  std::vector<int> delivered_to;
  // The big-endian word at `offset` of the record.
  uint32_t Word(size_t offset) const {
    return offset + 4 <= bytes.size() ? (uint32_t{bytes[offset]} << 24 | uint32_t{bytes[offset + 1]} << 16 |
                                         uint32_t{bytes[offset + 2]} << 8 | bytes[offset + 3])
                                      : 0;
  }
};

class MessageLink {
 public:
  // Records `size` bytes at `address` of the sender's memory.
  void Capture(int from, const uint8_t* base, uint32_t address, uint32_t size);
  // Each message from another machine not yet delivered to `to`, oldest
  // first: written to `at` in the receiver's memory, then handed to
  // `receive` with that address. Returns how many were delivered.
  size_t Deliver(int to, uint8_t* base, uint32_t at,
                 const std::function<void(uint32_t message, const CapturedMessage&)>& receive);
  const std::vector<CapturedMessage>& sent() const { return sent_; }

 private:
  std::vector<CapturedMessage> sent_;
};

}  // namespace tb::test
