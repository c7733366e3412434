#pragma once
// The start-up that network tests of several consoles share: each console's
// memory prepared (no sockets yet, the clock's constants, the indirect-call
// table, a scripted time base), its transport started (64 records, 94
// classes), its sockets opened under one session key, links between them,
// and frames that step every console's clock, receive and send.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "support/guest_bench.h"
#include "support/peer_network.h"

namespace tb::test::netconsoles {

inline constexpr uint32_t kHeap = 0x60000000;
inline constexpr uint32_t kKeyId = 0x5E000000, kKey = 0x5E000008, kScratch = 0x5E000100;
inline constexpr uint64_t kStartUs = 1000000;
inline constexpr uint64_t kFrameUs = 16667;

uint64_t Ticks(uint64_t us);
// Zeroed memory from a bump heap of that console's own.
uint32_t Alloc(uint8_t* base, uint32_t size);

// Before the classes: memory, clock constants, indirect-call table, time.
void Prepare(PeerMachine& m);
// The transport's allocator, clock, records and class table.
void StartTransport(PeerMachine& m);
// Sockets open under `key` (24 bytes) when given; else the first console of
// this process makes the key and the others take it.
void OpenSockets(PeerNetwork& network, int i, std::span<const uint8_t> key = {});
// That first console's key, for consoles of another process.
std::vector<uint8_t> SessionKey(PeerNetwork& network);
// A key as hex text and back, to hand it to another process.
std::string KeyText(std::span<const uint8_t> key);
std::vector<uint8_t> KeyFromText(const std::string& text);
// A link from one console to another's address; the connection index.
int32_t OpenLink(PeerNetwork& network, int from, int to);
// The hellos that new links sent answered before any game datagram: each
// console reads its sockets in turn, twice round.
void AgreeLinks(PeerNetwork& network);
// The game's bytes through console m's secure socket to an address's port
// 1000, as its send engine would hand them over; the library's answer.
uint32_t SendSecure(PeerMachine& m, uint32_t to_address, std::span<const uint8_t> bytes);
// Each console: clock, receive, send; `extra` runs in between when given
// (after the receive, before the send). A frame lasts `frame_us`.
void Frame(PeerNetwork& network, uint64_t& now_us, const std::function<void(PeerMachine&, int)>& extra = {},
           uint64_t frame_us = kFrameUs);
void Release(PeerNetwork& network);

// The guest routines a test's message classes answer through.
struct MessageClassAnswers {
  uint32_t zero, one, interval, on_queued, read_value;
};
// The given message classes: their plain operations answer 0, the ready and
// apply tests 1, with the resend interval and the queued notice; then the
// datagram number and its acknowledgement, which reliable messages bring
// along, written whole.
void WriteMessageClasses(uint8_t* b, std::initializer_list<uint32_t> classes, const MessageClassAnswers& answers);

}  // namespace tb::test::netconsoles

namespace tb::test {

// A test over consoles of the network stand-in. Stand-ins are doubles put on
// addressed routines the test does not run, handed out in the order of the
// test's list, so their guest addresses can fill class tables.
class NetConsolesTest : public GuestBench {
 protected:
  explicit NetConsolesTest(std::span<rex::GuestFunctionSlot* const> stand_ins) : stand_in_slots_(stand_ins) {}

  void TearDown() override {
    if (network_) netconsoles::Release(*network_);
    // The runtime keeps the memory it filled last: the bench's again, before
    // the consoles' memories go.
    InstallFunctionTable();
    network_.reset();
    GuestBench::TearDown();
  }

  // The next stand-in's guest address; 0 (and a failure) once the list is used up.
  uint32_t StandIn(DoubleBody body) {
    if (stand_ins_ >= stand_in_slots_.size()) {
      ADD_FAILURE() << "more stand-ins than the test lists";
      return 0;
    }
    rex::GuestFunctionSlot* slot = stand_in_slots_[stand_ins_++];
    Double(*slot, std::move(body));
    return slot->guest_address();
  }

  std::unique_ptr<PeerNetwork> network_;

 private:
  std::span<rex::GuestFunctionSlot* const> stand_in_slots_;
  size_t stand_ins_ = 0;
};

}  // namespace tb::test
