/*
 * Brings a transport up in guest memory and gives tests messages and list walks to check it with.
 * SetUp puts doubles in place of the allocators and the console's network calls, then runs the
 * start-up routines, which therefore already reach the doubles. Alloc serves the allocation
 * doubles from one rising address.
 */
#include "transport_bench.h"

namespace tb::test {

void TransportBench::SetUp() {
  GuestBench::SetUp();
  WriteU32(kDatagramSocket, kInvalidSocket);
  WriteU32(kBroadcastSocket, kInvalidSocket);
  WriteF32(kNetClockTimeScale, 1.0f);
  WriteF32(kConst4074, 0.000001f);
  WriteF32(kConst3F0C, 1000000.0f);
  auto bump = [this](PPCContext& c, uint8_t*) { c.r3.u64 = Alloc(c.r3.u32); };
  Double(slots::GameAlloc, bump);
  Double(slots::PoolAllocRaw, bump);
  Double(slots::PoolFree);
  Double(slots::SequenceWindowsCreate, [this](PPCContext& c, uint8_t*) { c.r3.u64 = Alloc(64); });
  Double(slots::__imp__socket, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x100; });
  Double(slots::__imp__ioctlsocket, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::__imp__setsockopt, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::__imp__bind, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::__imp__XNetInAddrToXnAddr, [](PPCContext& c, uint8_t* b) {
    if (c.r3.u32 == 0) {
      c.r3.u64 = netlib::kWsaEInval;
      return;
    }
    uint8_t xnaddr[36];
    netlib::XnAddrOf(c.r3.u32, xnaddr);
    rex::WriteBytes(b, c.r4.u32, xnaddr, sizeof xnaddr);
    c.r3.u64 = 0;
  });
  // Read at the time of the call, so a test can change connect_status_ after SetUp and the next
  // query returns the new value.
  Double(slots::__imp__XNetGetConnectStatus, [this](PPCContext& c, uint8_t*) { c.r3.u64 = connect_status_; });
  unregistered_ = &Double(slots::__imp__XNetUnregisterInAddr);
  destroyed_ = &Double(slots::NetMessageRelease);
  queued_ = &Double(slots::MessageDueTimeSet, [](PPCContext& c, uint8_t* b) {
    View<NetMessage>(b, c.r3.u32).queue_key = static_cast<int32_t>(c.r4.u32);
  });
  WriteU32(kClassTable + 4 * kMessageOpDestroy, slots::NetMessageRelease.guest_address());
  WriteU32(kClassTable + 4 * kMessageOpOnQueued, slots::MessageDueTimeSet.guest_address());
  InstallFunctionTable();
  // The allocator hooks and the scripted time are set before the init calls that follow them, so
  // start-up runs on the bump heap and a known clock.
  Call(slots::TransportAllocSet, {slots::AllocFromPoolZero.guest_address()});
  Call(slots::TransportFreeSet, {slots::PoolFreeDefault.guest_address()});
  SetTime(5000000);
  Call(slots::NetClockInit, {0, 60});
  Call(slots::TransportInit, {64, 44});
  Call(slots::MessageTableInit, {94, 8});
}

void TransportBench::TearDown() {
  console::ReleaseTimeBase(base());
  GuestBench::TearDown();
}

uint32_t TransportBench::Alloc(uint32_t size) {
  const uint32_t at = next_;
  // Sizes round up to 16: a 44-byte request moves next_ by 48, while one of 0 bytes leaves it in
  // place and the next caller gets the same address.
  next_ += (size + 15) & ~15u;
  return at;
}

uint32_t TransportBench::Message(uint32_t n, int32_t key) {
  const uint32_t m = kMessages + 64 * n;
  auto& message = View<NetMessage>(base(), m);
  std::memset(&message, 0, sizeof message);
  message.class_word = kClassTable;
  message.connection = -1;
  message.queue_key = key;
  return m;
}

std::vector<uint32_t> TransportBench::ListOf(uint32_t list) {
  std::vector<uint32_t> out;
  // Stops at a null link or after 100 entries, so a list that loops ends the walk instead of
  // hanging the test.
  for (uint32_t m = ReadU32(list); m != 0 && out.size() < 100; m = View<NetMessage>(base(), m).next) out.push_back(m);
  return out;
}

}  // namespace tb::test
