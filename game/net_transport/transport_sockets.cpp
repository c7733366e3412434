// The console's socket library at start-up, the shared VDP socket and the
// broadcast socket with its record. A failed socket call is followed by the
// library's error query and otherwise passed over, as the console's code
// does: the next call that needs the socket tries again.
#include "consolelib/net_library.h"
#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"
#include "rex/logging.h"

using namespace tb;

namespace {

// Starts the console's network library and opens two non-blocking datagram sockets, each kept in a
// guest word that holds -1 while closed. The open routines test that word, so repeated calls reuse
// an open socket. Opening the datagram socket also sets the listening word, which start-up clears.
// The broadcast socket additionally gets one connection record, so that broadcast traffic has an
// index like any other connection.
constexpr uint32_t kWsaVersion = 0x0202;
constexpr uint32_t kWsaDataSize = 0x190;
constexpr uint32_t kWsaSysNotReady = 10091, kWsaVerNotSupported = 10092, kWsaENoBufs = 10055;

// The invalid socket value is also what the other socket calls return on failure, so one
// comparison serves them all. The error code itself is not used.
void check(PPCContext& ctx, uint8_t* base, uint32_t result) {
  if (result == kInvalidSocket) TB_CALL(__imp__WSAGetLastError);
}

// Port and address are given as plain numbers; the big-endian fields put them in network order.
// Address 0 binds to any local address.
void put_sockaddr(uint8_t* base, uint32_t at, uint16_t port, uint32_t address) {
  auto& a = View<GuestSockaddrIn>(base, at);
  a.family = 2;
  a.port = port;
  a.address = address;
  std::memset(a.zero, 0, sizeof a.zero);
}

}  // namespace

namespace tb {

// socket, non-blocking, bind to port 1000: the calls ConnectionOpen makes too.
void OpenVdpSocket(PPCContext& ctx, uint8_t* base) {
  GuestFrame frame(ctx, 32);
  // The 32 bytes of locals hold the option word at 0 and the 16-byte socket address at 16.
  const uint32_t one = frame.locals(), address = frame.locals() + 16;
  const uint32_t s = CallGuest(ctx, base, slots::__imp__socket, {2, 2, netlib::kProtocolVdp});
  // Stored before the test, so after a failure the word still reads as closed and the next open
  // tries again.
  Store32(base, kDatagramSocket, s);
  if (s == kInvalidSocket) {
    TB_CALL(__imp__WSAGetLastError);
    return;
  }
  Store32(base, one, 1);
  check(ctx, base, CallGuest(ctx, base, slots::__imp__ioctlsocket, {s, netlib::kFionbio, one}));
  put_sockaddr(base, address, kDatagramPort, 0);
  check(ctx, base, CallGuest(ctx, base, slots::__imp__bind, {s, address, 16}));
}

}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(NetSocketsStartup) {
  GuestFrame frame(ctx, kWsaDataSize);
  if (CallGuest(ctx, base, slots::__imp__XNetStartup, {0}) == 0) {
    const uint32_t code = CallGuest(ctx, base, slots::__imp__WSAStartup, {kWsaVersion, frame.locals()});
    if (code == kWsaSysNotReady || code == kWsaVerNotSupported || code == kWsaENoBufs)
      rex::GetLogger("net")->debug("The console's socket library did not start (error {})", code);
  }
  // Cleared whether or not the library started.
  Store32(base, kListeningWord, 0);
}

TB_GUEST_SIGNED_FUNCTION(OpenDatagramSocket) {
  if (Load32(base, kDatagramSocket) == kInvalidSocket) OpenVdpSocket(ctx, base);
  // Set even if the open failed.
  Store32(base, kListeningWord, 1);
}

TB_GUEST_SIGNED_FUNCTION(OpenBroadcastSocket) {
  if (Load32(base, kBroadcastSocket) == kInvalidSocket) {
    GuestFrame frame(ctx, 32);
    const uint32_t one = frame.locals(), address = frame.locals() + 16;
    const uint32_t s = CallGuest(ctx, base, slots::__imp__socket, {2, 2, netlib::kProtocolUdp});
    Store32(base, kBroadcastSocket, s);
    check(ctx, base, s);
    Store32(base, one, 1);
    check(ctx, base, CallGuest(ctx, base, slots::__imp__ioctlsocket, {s, netlib::kFionbio, one}));
    check(ctx, base, CallGuest(ctx, base, slots::__imp__setsockopt, {s, netlib::kSolSocket, netlib::kSoBroadcast, one, 4}));
    put_sockaddr(base, address, kBroadcastPort, 0);
    check(ctx, base, CallGuest(ctx, base, slots::__imp__bind, {s, address, 16}));
  }
  const TransportBlock& t = Transport(base);
  // Without a record table both walks are skipped and the result is -1.
  const int32_t count = t.records != 0 ? static_cast<int32_t>(t.record_count.get()) : 0;
  // An existing broadcast record is looked for first, so repeated calls return the same index and
  // never claim a second record.
  for (int32_t i = 0; i < count; ++i) {
    const ConnectionRecord& r = Connection(base, i);
    if (r.in_use != 0 && r.broadcast != 0) {
      return i;
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    if (Connection(base, i).in_use != 0) continue;
    const uint32_t windows = slots::SequenceWindowsCreate.Call(ctx, base);
    ConnectionRecord& r = Connection(base, i);
    r.sequence_windows = windows;
    r.address.family = 2;
    r.address.port = kBroadcastPort;
    r.address.address = 0xFFFFFFFF;
    std::memset(r.xnaddr, 0, sizeof r.xnaddr);
    r.opened_locally = 0;
    r.broadcast = 1;
    r.datagram_counter = 0;
    r.in_use = 1;
    // The secure address is all zeros here, but the broadcast address is fixed, so the record
    // counts as active at once.
    r.address_known = 1;
    CallGuest(ctx, base, slots::NetStatCount, {static_cast<uint32_t>(i), kStatRecordOpened, 1});
    return i;
  }
  // No record is free; the socket stays open and a later call can still find one.
  return -1;
}
