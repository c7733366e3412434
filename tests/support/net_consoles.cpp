/*
 * Brings several guest consoles to the point where they exchange datagrams, then steps them frame
 * by frame. The order is Prepare, StartTransport, OpenSockets, OpenLink and AgreeLinks, then Frame
 * as often as needed and Release at the end. The consoles share one session key, kept at the same
 * guest address in each memory, and a time that Frame advances for all of them together.
 */
#include "support/net_consoles.h"

#include <cstring>
#include <map>

#include "consolelib/net_library.h"
#include "consolelib/time_base.h"
#include "game_pools/pools.h"
#include "image_constants.h"
#include "net_transport/net_clock.h"
#include "net_transport/control_messages.h"
#include "net_transport/net_messages.h"
#include "net_session/net_setup.h"
#include "net_transport/net_transport.h"
#include "net_transport/transport_state.h"

namespace tb::test::netconsoles {

// Multiplies before dividing, so the fraction is lost just once, at the end.
uint64_t Ticks(uint64_t us) { return us * console::kTicksPerPeriod / console::kPeriodMicroseconds; }

uint32_t Alloc(uint8_t* b, uint32_t size) {
  static std::map<uint8_t*, uint32_t> heaps;
  uint32_t& next = heaps[b];
  // A cursor of 0 means this memory has not been used yet. Nothing is freed: 20 bytes move the
  // cursor by 32, and a size of 0 returns an address the next call returns again.
  if (next == 0) next = kHeap;
  const uint32_t at = next;
  next += (size + 15) & ~15u;
  std::memset(rex::GuestToHost(b, at), 0, size);
  return at;
}

void Prepare(PeerMachine& m) {
  uint8_t* b = m.base();
  Store32(b, kDatagramSocket, kInvalidSocket);
  Store32(b, kBroadcastSocket, kInvalidSocket);
  StoreF32(b, kNetClockTimeScale, 1.0f);
  StoreF32(b, kConst4074, 0.000001f);
  StoreF32(b, kConst3F0C, 1000000.0f);
  rex::FillIndirectTable(b, rex::BuildFunctionTable().data());
  // The clock starts at one second; a caller's now_us should carry on from kStartUs so that time
  // does not jump.
  console::ScriptTimeBase(b, Ticks(kStartUs));
}

void StartTransport(PeerMachine& m) {
  m.Call(slots::TransportAllocSet, {slots::AllocFromPoolZero.guest_address()});
  m.Call(slots::TransportFreeSet, {slots::PoolFreeDefault.guest_address()});
  m.Call(slots::NetClockInit, {0, 60});
  m.Call(slots::TransportInit, {64, 44});
  m.Call(slots::MessageTableInit, {94, 8});
}

namespace {
// The first console of this process makes the session key.
int key_maker(PeerNetwork& network) {
  // Picks the lowest index that runs in this process, or 0 when none does.
  for (int i = 0; i < network.size(); ++i)
    if (network.here(i)) return i;
  return 0;
}
}  // namespace

void OpenSockets(PeerNetwork& network, int i, std::span<const uint8_t> key) {
  PeerMachine& m = network.console(i);
  m.Call(slots::NetSocketsStartup);
  m.Call(slots::OpenDatagramSocket);
  // Any length but 24, the empty default included, counts as no key given. The 24 bytes are the
  // 8-byte id and the 16-byte key behind it, so one write at kKeyId fills both.
  if (key.size() == 24) {
    rex::WriteBytes(m.base(), kKeyId, key.data(), 24);
  } else if (i == key_maker(network)) {
    m.Call(slots::__imp__XNetCreateKey, {kKeyId, kKey});
  } else {
    // Read from the key maker's memory, so that console has to go through OpenSockets before the
    // others.
    const std::vector<uint8_t> first = SessionKey(network);
    rex::WriteBytes(m.base(), kKeyId, first.data(), 24);
  }
  m.Call(slots::__imp__XNetRegisterKey, {kKeyId, kKey});
}

std::vector<uint8_t> SessionKey(PeerNetwork& network) {
  std::vector<uint8_t> key(24);
  rex::ReadBytes(network.console(key_maker(network)).base(), kKeyId, key.data(), key.size());
  return key;
}

std::string KeyText(std::span<const uint8_t> key) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  // Two digits for each byte, leading zero kept (10 becomes "0a"), because KeyFromText cuts the
  // text into fixed pairs.
  for (uint8_t b : key) s += kDigits[b >> 4], s += kDigits[b & 15];
  return s;
}

std::vector<uint8_t> KeyFromText(const std::string& text) {
  std::vector<uint8_t> out;
  // An odd last digit is dropped, and empty text gives an empty key. A pair that does not start as
  // a number makes std::stoul throw.
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  return out;
}

int32_t OpenLink(PeerNetwork& network, int from, int to) {
  uint8_t xnaddr[36];
  netlib::XnAddrOf(network.address(to), xnaddr);
  PeerMachine& m = network.console(from);
  rex::WriteBytes(m.base(), kScratch, xnaddr, 36);
  // Resolves the address under the session id, so the key must be registered first. The result
  // goes to +64, clear of the 36 bytes at the start of the scratch area.
  m.Call(slots::__imp__XNetXnAddrToInAddr, {kScratch, kKeyId, kScratch + 64});
  return m.Call(slots::ConnectionOpenForInAddr, {kScratch + 64}).s32();
}

void AgreeLinks(PeerNetwork& network) {
  // Console 0 reads first, so an answer console 1 sends later in round one waits for round two.
  for (int round = 0; round < 2; ++round) network.Step([&](int i) { network.console(i).Call(slots::ReceivePump); });
}

uint32_t SendSecure(PeerMachine& m, uint32_t to_address, std::span<const uint8_t> bytes) {
  constexpr uint32_t kAt = kScratch + 0x1000;
  uint8_t* b = m.base();
  rex::WriteBytes(b, kAt + 0x100, bytes.data(), bytes.size());
  // Scratch layout: the buffer descriptor (length, pointer) at 0, the socket address at 0x20, the
  // sent count at 0x40 and the payload from 0x100, last so that its length cannot overwrite the
  // others.
  Store32(b, kAt, static_cast<uint32_t>(bytes.size()));
  Store32(b, kAt + 4, kAt + 0x100);
  Store16(b, kAt + 0x20, 2);
  Store16(b, kAt + 0x22, kDatagramPort);
  Store32(b, kAt + 0x24, to_address);
  return m.Call(slots::__imp__WSASendTo, {Load32(b, kDatagramSocket), kAt, 1, kAt + 0x40, 0, kAt + 0x20, 16, 0}).u32();
}

void Frame(PeerNetwork& network, uint64_t& now_us, const std::function<void(PeerMachine&, int)>& extra,
           uint64_t frame_us) {
  // Advanced once, before the step, so every console sees the same time in this frame.
  now_us += frame_us;
  network.Step([&](int i) {
    PeerMachine& m = network.console(i);
    console::ScriptTimeBase(m.base(), Ticks(now_us));
    // f1 carries the first floating-point argument, here the frame length in seconds: 16667
    // becomes 0.016667.
    m.ctx().f1.f64 = static_cast<double>(frame_us) / 1e6;
    m.Call(slots::NetTimerWrap);
    m.Call(slots::ReceivePump);
    if (extra) extra(m, i);
    m.Call(slots::SendPump);
  });
}

void Release(PeerNetwork& network) {
  // Undoes the time scripting of Prepare and Frame, and has to run while the consoles' memories
  // still exist.
  for (int i = 0; i < network.size(); ++i)
    if (network.here(i)) console::ReleaseTimeBase(network.console(i).base());
}

void WriteMessageClasses(uint8_t* b, std::initializer_list<uint32_t> classes, const MessageClassAnswers& a) {
  for (uint32_t cls : classes) {
    // Slots that are not named here keep what they hold; a class's own operations are the caller's
    // to fill.
    for (uint32_t op : {4u, 5u, 6u, 7u, 9u, 10u, 11u, 14u}) Store32(b, cls + 4 * op, a.zero);
    for (uint32_t op : {15u, 16u, 17u}) Store32(b, cls + 4 * op, a.one);
    Store32(b, cls + 4 * kMessageOpResendInterval, a.interval);
    Store32(b, cls + 4 * kMessageOpOnQueued, a.on_queued);
  }
  for (uint32_t cls : {kDatagramNumberClass, kAcknowledgementClass}) {
    const bool number = cls == kDatagramNumberClass;
    // Fills the whole table first, since the lines below overwrite single slots.
    for (uint32_t op = 0; op < 18; ++op) Store32(b, cls + 4 * op, a.zero);
    Store32(b, cls + 4 * kMessageOpDestroy, slots::NetMessageDestroy.guest_address());
    // The constant routines double as class ids: 0 for the datagram number, 1 for its
    // acknowledgement.
    Store32(b, cls + 4 * kMessageOpClassId, number ? a.zero : a.one);
    Store32(b, cls + 4 * kMessageOpWrite, slots::ReferenceMessageWrite.guest_address());
    Store32(b, cls + 4 * kMessageOpRead, a.read_value);
    for (uint32_t op : {kMessageOpOnReceived, kMessageOpApply, kMessageOpIsReady, kMessageOpApplyTestLate, kMessageOpApplyTestEarly})
      Store32(b, cls + 4 * op, a.one);
    Store32(b, cls + 4 * (number ? kMessageOpWantsAck : kMessageOpIsAck), a.one);
    Store32(b, cls + 4 * kMessageOpOnQueued, a.on_queued);
  }
}

}  // namespace tb::test::netconsoles
