#pragma once
// The console's network library, standing in on real non-blocking UDP
// sockets of the host. Each guest memory is one console with an IPv4
// address of its own (net_address; 127.0.0.x when several run on one
// machine); a console's port p is the host's port net_port_base + p. Secure
// (VDP) sockets carry the envelope of net_envelope.h under link keys agreed
// as net_link_keys.h has it (plain sockets carry the console's public key
// behind the game's bytes); broadcasts go to the subnet's broadcast address
// and reach every console bound to the port.
// Nothing runs on a thread of its own: every socket is read when the game
// asks.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "tb_pch.h"

namespace tb::netlib {

// Host byte order.
struct ConsoleConfig {
  uint32_t address = 0x7F000001;
  uint32_t broadcast = 0;  // 0: derived from the address (127.255.255.255 on loopback, else /24)
  uint16_t port_base = 36000;
  // Time base ticks after which a connected address that sent nothing
  // reads as lost.
  uint64_t lost_after_ticks = 10ull * 1000000 * 62347 / 1250;
};

// Before a console's first call: its address and ports. A console never
// configured takes the settings net_address and net_port_base.
void Configure(const uint8_t* base, const ConsoleConfig& config);
// Closes the console's sockets and forgets its keys, key pair and addresses.
void Forget(const uint8_t* base);

// What a console dropped at its sockets, and what the game's receive side
// dropped of what the envelope let through (CountDrop).
struct EnvelopeCounts {
  uint64_t accepted = 0;
  uint64_t greetings = 0;  // taken, as their public keys were
  uint64_t answered = 0;      // hellos answered
  uint64_t answers_held = 0;  // hellos left unanswered past the second's budget of answers
  // This console's hellos to senders whose sealed datagrams wanted their
  // keys: sent, held back past the second's budget, and not sent for a
  // datagram whose sender never offered a key.
  uint64_t hellos = 0;
  uint64_t hellos_held = 0;
  uint64_t hellos_unoffered = 0;
  uint64_t malformed = 0;
  uint64_t other_version = 0;  // the magic of another version of this program
  uint64_t no_trailer = 0;     // a plain datagram without a public key trailer
  uint64_t unknown_key = 0;
  // Sealed datagrams held until their sender's public key or a link
  // agreement came, and those of them that opened then; a held one given
  // up (past its wait, or for a newer one) counts in no_link_key.
  uint64_t held = 0;
  uint64_t opened_late = 0;
  uint64_t no_link_key = 0;  // sealed by a sender whose link key could not be had
  uint64_t key_refused = 0;  // a new public key for a live link, or past the table's room
  uint64_t bad_tag = 0;
  uint64_t replayed = 0;
  uint64_t oversized = 0;       // cut short by the buffers it was read into
  uint64_t unknown_sender = 0;  // no record for it and none taken
  uint64_t bad_count = 0;       // its game data count reaches past its end
  uint64_t no_reader = 0;       // a message class with no reader or table
  uint64_t refused_body = 0;    // a message its reader refused
  uint64_t not_admitted = 0;    // a message other than a join request from a sender not admitted
};
EnvelopeCounts Counts(const uint8_t* base);

enum class DropCause { kOversized, kUnknownSender, kBadCount, kNoReader, kRefusedBody, kNotAdmitted };
// The game's receive side counts a datagram it dropped. The drops of every
// cause are logged at the default level, at most once a minute of the
// console's time while they go on.
void CountDrop(const uint8_t* base, DropCause cause);

// The game's refusals of new senders between two of its log lines, told
// apart by sender, so a flood of one sender's datagrams reads as one
// sender: the first 4,096 senders are counted, `more` says others came.
struct RefusedSenders {
  uint32_t senders = 0;
  bool more = false;
};
void CountRefusedSender(const uint8_t* base, uint32_t address);
// The senders counted since the last take; the count starts again.
RefusedSenders TakeRefusedSenders(const uint8_t* base);

// What a console keeps per sender, which floods of new addresses must not
// grow past its bounds.
struct SenderState {
  size_t public_keys = 0;
  size_t link_keys = 0;
  size_t peer_records = 0;
  size_t replay_windows = 0;
  size_t waiting = 0;  // sealed datagrams held for a key or an agreement
};
SenderState SenderStateOf(const uint8_t* base);
// The salt of the places that mark senders which had to wait, random in a
// game so no flood can aim at a joiner's place; a test fixes it, so which
// addresses share a place is the same in every run.
void SetSeenSaltForTesting(const uint8_t* base, uint64_t salt);

// The link to a known address reads lost from now on, until the game
// connects to it again and a datagram from it is heard.
void ScriptConnectLost(const uint8_t* base, uint32_t address);

// A datagram on its way out: the host socket, the destination (host order)
// and the bytes as they go on the wire.
struct OutgoingDatagram {
  int fd = -1;
  uint32_t from_address = 0;
  uint32_t to_address = 0;
  uint16_t to_port = 0;  // host port
  std::vector<uint8_t> bytes;
};
// With a tap, a console's sends go to the tap instead of the wire; the tap
// puts them on the wire (now, later, twice or never) with Transmit. Tests
// impair links this way.
using SendTap = std::function<void(OutgoingDatagram&&)>;
void SetSendTap(const uint8_t* base, SendTap tap);
bool Transmit(const OutgoingDatagram& datagram);
// A tap that drops `percent` (0 to 100) of the datagrams, drawn from a
// generator seeded with `seed`, and transmits the rest at once; `dropped`,
// when given, counts what it dropped. The settings net_drop_percent and
// net_drop_seed impair every console's sends with such a draw, and
// net_duplicate_percent and net_delay_ms send a share twice and hold each
// back a drawn time (from its next send or receive after a change; a
// console with a tap of its own keeps that).
SendTap LossyTap(uint32_t percent, uint64_t seed, std::shared_ptr<uint64_t> dropped = nullptr);
// Waits up to `milliseconds` until one of the console's sockets holds a
// datagram; for test drivers whose peer runs in another process.
bool WaitForDatagram(const uint8_t* base, int milliseconds);

// Winsock error codes the library answers.
inline constexpr uint32_t kWsaEWouldBlock = 10035;
inline constexpr uint32_t kWsaEMsgSize = 10040;
inline constexpr uint32_t kWsaEHostUnreach = 10065;
inline constexpr uint32_t kWsaEInval = 10022;
inline constexpr uint32_t kWsaENotSock = 10038;
inline constexpr uint32_t kWsaEFault = 10014;
inline constexpr uint32_t kWsaEAcces = 10013;
inline constexpr uint32_t kWsaEAddrNotAvail = 10049;
inline constexpr uint32_t kWsaEAddrInUse = 10048;
inline constexpr uint32_t kWsaEAlready = 10037;
inline constexpr uint32_t kWsaEAfNoSupport = 10047;
inline constexpr uint32_t kWsaEProtoNoSupport = 10043;
inline constexpr uint32_t kWsaEDestAddrReq = 10039;
inline constexpr uint32_t kSocketError = 0xFFFFFFFF;
inline constexpr uint32_t kProtocolUdp = 17;
inline constexpr uint32_t kProtocolVdp = 254;
inline constexpr uint32_t kFionbio = 0x8004667E;
inline constexpr uint32_t kSolSocket = 0xFFFF;
inline constexpr uint32_t kSoBroadcast = 0x20;
inline constexpr uint32_t kInAddrBroadcast = 0xFFFFFFFF;

// Connect states of XNetGetConnectStatus.
inline constexpr uint32_t kConnectIdle = 0;
inline constexpr uint32_t kConnectPending = 1;
inline constexpr uint32_t kConnectConnected = 2;
inline constexpr uint32_t kConnectLost = 3;

// The 36-byte secure address of an IPv4 address (host order): the address,
// no online address, and a locally administered link address made of it.
void XnAddrOf(uint32_t address, uint8_t out[36]);
// The Winsock code the game sees for a host socket call's errno: an
// unreachable network or host reads as unreachable, anything not named here
// as an invalid argument.
uint32_t WsaErrorOf(int host_error);

}  // namespace tb::netlib

// The library's imports, with the arguments the console passes. Results
// that are error codes are Winsock codes; calls that answer -1 leave their
// code for WSAGetLastError.
// (parameters or 0) -> 0; (version, data or 0) -> 0.
TB_DECLARE_GUEST(__imp__XNetStartup, 0)
TB_DECLARE_GUEST(__imp__WSAStartup, 0)
// (family 2, type 2, protocol 17 or 254) -> socket or -1.
TB_DECLARE_GUEST(__imp__socket, 0)
TB_DECLARE_GUEST(__imp__closesocket, 0)
// (socket, command, argument address) -> 0 / -1: FIONBIO only.
TB_DECLARE_GUEST(__imp__ioctlsocket, 0)
// (socket, level, option, value address, length) -> 0 / -1.
TB_DECLARE_GUEST(__imp__setsockopt, 0)
// (socket, sockaddr_in address, length) -> 0 / -1.
TB_DECLARE_GUEST(__imp__bind, 0)
// (socket, buffers {length, address}, count, sent address, flags, to,
// to length, overlapped 0) -> 0 / -1.
TB_DECLARE_GUEST(__imp__WSASendTo, 0)
// (socket, buffers, count, received address, flags address, from, from
// length address, overlapped 0) -> 0 / -1 (10035 nothing waiting, 10040
// cut to the buffers).
TB_DECLARE_GUEST(__imp__WSARecvFrom, 0)
TB_DECLARE_GUEST(__imp__WSAGetLastError, 0)
// (buffer, length) -> 0: bytes from the host's random source.
TB_DECLARE_GUEST(__imp__XNetRandom, 0)
// (key id address, key address) -> 0; (key id, key) -> 0 / code; (key id) -> 0 / code.
TB_DECLARE_GUEST(__imp__XNetCreateKey, 0)
TB_DECLARE_GUEST(__imp__XNetRegisterKey, 0)
TB_DECLARE_GUEST(__imp__XNetUnregisterKey, 0)
// (secure address, key id, IPv4 address out) -> 0 / code.
TB_DECLARE_GUEST(__imp__XNetXnAddrToInAddr, 0)
// (IPv4 address, secure address out, key id out or 0) -> 0 / code.
TB_DECLARE_GUEST(__imp__XNetInAddrToXnAddr, 0)
// (IPv4 address) -> 0.
TB_DECLARE_GUEST(__imp__XNetUnregisterInAddr, 0)
// (IPv4 address) -> 0 / code: a new or lost link turns pending, then
// connected at the first authenticated datagram from the address;
// (IPv4 address) -> connect state (lost after silence or a scripted loss).
TB_DECLARE_GUEST(__imp__XNetConnect, 0)
TB_DECLARE_GUEST(__imp__XNetGetConnectStatus, 0)
// (secure address out) -> address flags.
TB_DECLARE_GUEST(__imp__XNetGetTitleXnAddr, 0)
// (IPv4 address, text out, length) -> 0 / code.
TB_DECLARE_GUEST(__imp__XNetInAddrToString, 0)
// () -> link flags, 0 while the link is down (consolelib/net_qos.h scripts it).
TB_DECLARE_GUEST(__imp__XNetGetEthernetLinkStatus, 0)
