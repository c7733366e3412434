// A datagram as it arrives at a console: first through the secure socket's
// envelope check and greeting check and the plain socket's key trailer, then, as the game's bytes, through the bit stream's
// reader at the widths the input names. The envelope must refuse what was
// not sealed with the registered key and take a sealed copy whole once; the
// reader must never report a position past the datagram without marking the
// stream failed. The same bytes then go through the readers of the peer
// layer's classes and the online session's, none of which may read past
// them or write past its message or a field, of the stage objects' event (0x5d) and of the player
// motion classes. Read as a voice message (class 0x22) they give at most
// seven packets, and a message read whole is written and read back to the
// same packets in the same number of bits. Last they go through the shared
// world's message reader of the class id they begin with.
//
// Input: a width list length byte n, n width bytes (0..64), the datagram.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "../fuzz_slot_calls.h"
#include "object_event_read.h"
#include "consolelib/net_envelope.h"
#include "consolelib/net_link_keys.h"
#include "lobby_control/voice_messages.h"
#include "net_transport/bit_stream.h"
#include "net_session/discovery.h"
#include "net_session/join_exchange.h"
#include "net_session/peer_events.h"
#include "net_core/game_session.h"
#include "net_replication/lobby_link_messages.h"
#include "net_replication/replica_messages.h"
#include "net_replication/session_player_list.h"
#include "net_replication/peer_key_messages.h"
#include "net_transport/control_messages.h"
#include "net_transport/system_link.h"
#include "net_session/transport_classes.h"
#include "net_session/join_messages.h"
#include "net_session/system_link_discovery.h"
#include "net_replication/net_replication.h"

namespace tb::fuzz {
void ReadMotionClasses(const uint8_t* data, size_t size);
}  // namespace tb::fuzz

#include "shared_world_readers.h"

namespace {

using namespace tb;

constexpr uint32_t kStream = 0x30000000;
constexpr uint32_t kStorage = 0x30001000;
constexpr uint32_t kVoiceA = 0x30002000, kVoiceB = 0x30002100, kVoiceWire = 0x30003000;
constexpr uint32_t kSender = 0x7F000011, kReceiver = 0x7F000012;
const netlib::KeyId kId{9, 8, 7, 6, 5, 4, 3, 2};
const netlib::ExchangeKey kKey{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

const netlib::TagKey* lookup(const void*, const netlib::KeyId& id) {
  static const netlib::TagKey key(kKey);
  return id == kId ? &key : nullptr;
}

netlib::ReplayWindow* window_of(void* w, const netlib::KeyId&) { return static_cast<netlib::ReplayWindow*>(w); }

void check_envelope(const uint8_t* data, size_t size) {
  netlib::ReplayWindow window;
  const std::span<const uint8_t> datagram(data, size);
  const auto opened = netlib::OpenEnvelope(datagram, kSender, kReceiver, lookup, nullptr, window_of, &window);
  // Forging the tag without the key is out of reach of any input.
  if (opened.verdict == netlib::EnvelopeVerdict::kAccepted) std::abort();
  const auto sealed = netlib::SealEnvelope(kId, kKey, 1 + size, kSender, kReceiver, datagram);
  const auto good = netlib::OpenEnvelope(sealed, kSender, kReceiver, lookup, nullptr, window_of, &window);
  if (good.verdict != netlib::EnvelopeVerdict::kAccepted || good.payload.size() != size ||
      (size && std::memcmp(good.payload.data(), data, size) != 0))
    std::abort();
  const auto again = netlib::OpenEnvelope(sealed, kSender, kReceiver, lookup, nullptr, window_of, &window);
  if (again.verdict != netlib::EnvelopeVerdict::kReplayed) std::abort();
}

// A greeting is never taken unsealed, and one sealed with the session key
// opens with its kind and public key. A trailer read off a datagram leaves
// the bytes before it, and one appended is read back whole.
void check_link_wire(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> datagram(data, size);
  if (netlib::OpenGreeting(datagram, kSender, kReceiver, lookup, nullptr).verdict == netlib::EnvelopeVerdict::kAccepted)
    std::abort();
  netlib::PublicKey key{};
  std::copy_n(data, std::min(size, key.size()), key.begin());
  const auto sealed = netlib::SealGreeting(kId, *lookup(nullptr, kId), netlib::GreetingKind::kAnswer, kSender, kReceiver, key);
  const auto good = netlib::OpenGreeting(sealed, kSender, kReceiver, lookup, nullptr);
  if (good.verdict != netlib::EnvelopeVerdict::kAccepted || good.kind != netlib::GreetingKind::kAnswer || good.key != key)
    std::abort();
  netlib::PublicKey read{};
  size_t length = 0;
  if (netlib::ReadTrailer(datagram, read, length) == netlib::TrailerVerdict::kTaken &&
      (length + netlib::kTrailerSize != size || std::memcmp(read.data(), data + length, read.size()) != 0))
    std::abort();
  std::vector<uint8_t> trailed(data, data + size);
  netlib::AppendTrailer(trailed, key);
  if (netlib::ReadTrailer(trailed, read, length) != netlib::TrailerVerdict::kTaken || length != size || read != key)
    std::abort();
}

void read_stream(const uint8_t* widths, size_t count, const uint8_t* data, size_t size) {
  uint8_t* base = fuzz::GuestMemoryForRun();
  if (size > 1024) size = 1024;
  std::memset(rex::GuestToHost(base, kStorage), 0xA5, 2048);
  if (size) std::memcpy(rex::GuestToHost(base, kStorage), data, size);
  auto& s = View<BitStream>(base, kStream);
  s.bit_offset = 0;
  s.byte_index = 0;
  s.buffer = kStorage;
  s.capacity = static_cast<uint32_t>(size);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t width = widths[i] % 65;
    const uint64_t before = bitstream::BitsLeft(s);
    const uint64_t v = width > 32 ? bitstream::Read64(base, kStream, width) : bitstream::Read(base, kStream, width);
    if (bitstream::Failed(s)) {
      if (v != 0 && width <= 32 && before < width) std::abort();
    } else if (bitstream::BitPosition(s) > bitstream::CapacityBits(s)) {
      std::abort();
    }
    if (width < 64 && (v >> width) != 0) std::abort();
  }
}

void open(uint8_t* base, uint32_t storage, uint32_t size) {
  auto& s = View<BitStream>(base, kStream);
  s = {};
  s.buffer = storage;
  s.capacity = size;
}

void read_voice(const uint8_t* data, size_t size) {
  uint8_t* base = fuzz::GuestMemoryForRun();
  if (size > 1024) size = 1024;
  std::memset(rex::GuestToHost(base, kStorage), 0, 2048);
  if (size) std::memcpy(rex::GuestToHost(base, kStorage), data, size);
  PPCContext ctx{};
  auto read = [&](uint32_t message) {
    std::memset(rex::GuestToHost(base, message), 0xEE, sizeof(VoiceMessage));
    ctx.r3.u64 = message;
    ctx.r4.u64 = kStream;
    VoiceMessageReadHeader(ctx, base);
    ctx.r3.u64 = message;
    ctx.r4.u64 = kStream;
    VoiceMessageReadBody(ctx, base);
    const auto& m = View<VoiceMessage>(base, message);
    if (m.count > kVoicePacketsPerMessage || m.talker > 0x7F || m.talker_flag > 1 || m.consecutive > 1) std::abort();
  };
  open(base, kStorage, static_cast<uint32_t>(size));
  read(kVoiceA);
  const auto& s = View<BitStream>(base, kStream);
  if (bitstream::Failed(s)) return;
  const uint64_t bits = bitstream::BitPosition(s);
  open(base, kVoiceWire, 2048);
  ctx.r3.u64 = kVoiceA;
  ctx.r4.u64 = kStream;
  VoiceMessageWriteHeader(ctx, base);
  ctx.r3.u64 = kVoiceA;
  ctx.r4.u64 = kStream;
  VoiceMessageWriteBody(ctx, base);
  const auto& a = View<VoiceMessage>(base, kVoiceA);
  // A message of consecutive numbers may have arrived without the flag: it
  // goes out shorter, never longer.
  if (bitstream::BitPosition(s) > bits) std::abort();
  open(base, kVoiceWire, static_cast<uint32_t>((bitstream::BitPosition(s) + 7) / 8));
  read(kVoiceB);
  const auto& c = View<VoiceMessage>(base, kVoiceB);
  if (bitstream::Failed(s) || c.count != a.count || c.talker != a.talker ||
      std::memcmp(c.packets, a.packets, kVoicePacketBytes * a.count) != 0)
    std::abort();
}

constexpr uint32_t kMessage = 0x30010000;
constexpr uint8_t kGuard = 0x5A;

uint32_t call(uint8_t* base, const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
  static PPCContext ctx{};
  return fuzz::CallSlot(ctx, base, slot, args);
}

bool untouched(const uint8_t* base, uint32_t from, uint32_t to) {
  for (uint32_t a = from; a < to; ++a)
    if (rex::Load8(base, a) != kGuard) return false;
  return true;
}

void read_messages(const uint8_t* data, size_t size) {
  uint8_t* base = fuzz::GuestMemoryForRun();
  if (size > 1024) size = 1024;
  struct Reader {
    rex::GuestFunctionSlot* read;
    uint32_t size;
  };
  static const Reader readers[] = {
      {&slots::DiscoveryProbeRead, sizeof(DiscoveryProbeMessage)},     // class 3
      {&slots::DiscoveryReplyRead, sizeof(DiscoveryReplyMessage)},
      {&slots::JoinRequestRead, sizeof(JoinRequestMessage)},
      {&slots::JoinReplyMessageRead, sizeof(JoinReplyMessage)},        // class 6
      {&slots::PeerAnnounceRead, sizeof(PeerIntroMessage)},
      {&slots::ExplosionRead, sizeof(ExplosionMessage)},
      {&slots::RefValuesMessageRead, sizeof(RefValuesMessage)},
      {&slots::IdMessageRead, sizeof(IdMessage)},  // classes 20, 22 and 23
      {&slots::PlayerAnnounceMessageRead, sizeof(PlayerAnnounceMessage)},
      {&slots::ClockSyncRead, sizeof(NetMessage)},
      {&slots::ObjectEventRead, sizeof(ObjectEventMessage)},
      {&slots::ObjectIdReplyRead, sizeof(ObjectIdReplyMessage)},
      // The system link's classes 7, 8, 9, 0x0b to 0x0e, 0x11, 0x50 and 0x51.
      {&slots::PlayerJoinRequestRead, sizeof(PlayerJoinRequestMessage)},
      {&slots::PlayerJoinReplyRead, sizeof(PlayerJoinReplyMessage)},
      {&slots::PeerKeyMessageRead, sizeof(PeerKeyMessage)},
      {&slots::SessionJoinInfoRead, sizeof(SessionJoinInfoMessage)},
      {&slots::PeerKeySetRead, sizeof(PeerKeySetMessage)},
      {&slots::TransportEmptyMessageRead, sizeof(NetMessage)},
      {&slots::PeerLeaveRead, sizeof(PeerLeaveMessage)},
      {&slots::TimeReplyMessageRead, sizeof(NetMessage)},
      // The online session's classes 0x0f, 0x19, 0x1a and 0x58 (0x18, whose
      // read allocates its entries, in the online messages' target).
      {&slots::SessionPlayerListRead, sizeof(SessionPlayerListMessage)},
      {&slots::HistoryResendMessageRead, sizeof(HistoryResendMessage)},
      {&slots::PeerReadyMessageRead, sizeof(PeerReadyMessage)},
      {&slots::SessionHelloMessageRead, sizeof(SessionHelloMessage)},
  };
  for (const Reader& r : readers) {
    if (size) std::memcpy(rex::GuestToHost(base, kStorage), data, size);
    std::memset(rex::GuestToHost(base, kMessage), kGuard, r.size + 64);
    // Arrived on no connection.
    rex::Store32(base, kMessage + offsetof(NetMessage, connection), 0xFFFFFFFF);
    call(base, slots::BitStreamInit, {kStream, kStorage, static_cast<uint32_t>(size)});
    call(base, *r.read, {kMessage, kStream});
    const auto& s = View<BitStream>(base, kStream);
    if (!bitstream::Failed(s) && bitstream::BitPosition(s) > bitstream::CapacityBits(s)) std::abort();
    if (!untouched(base, kMessage + r.size, kMessage + r.size + 64)) std::abort();
    if (r.read == &slots::DiscoveryReplyRead) {
      const auto& reply = View<DiscoveryReplyMessage>(base, kMessage);
      const uint32_t name = kMessage + static_cast<uint32_t>(offsetof(DiscoveryReplyMessage, host_name));
      if (!untouched(base, name + kHostNameMax + 1, name + sizeof reply.host_name)) std::abort();
      if (reply.complete && std::memchr(reply.host_name, 0, kHostNameMax + 1) == nullptr) std::abort();
    }
    if (r.read == &slots::IdMessageRead && View<IdMessage>(base, kMessage).id > 0x7F) std::abort();
    if (r.read == &slots::PlayerAnnounceMessageRead) {
      const auto& a = View<PlayerAnnounceMessage>(base, kMessage);
      if (std::memchr(a.name, 0, sizeof a.name) == nullptr) std::abort();
      if (a.object_id > 0x7F || a.owner_peer_id > 0x7F) std::abort();
    }
    if (r.read == &slots::ExplosionRead) {
      const auto& e = View<ExplosionMessage>(base, kMessage);
      if (std::memchr(e.rooms, kExplosionListEnd, kExplosionListMax + 1) == nullptr) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t count = data[0];
  if (size < 1 + count) return 0;
  check_envelope(data + 1 + count, size - 1 - count);
  check_link_wire(data + 1 + count, size - 1 - count);
  read_stream(data + 1, count, data + 1 + count, size - 1 - count);
  fuzz::ReadObjectEvent(fuzz::GuestMemoryForRun(), data + 1 + count, size - 1 - count);
  tb::fuzz::ReadMotionClasses(data + 1 + count, size - 1 - count);
  read_voice(data + 1 + count, size - 1 - count);
  read_messages(data + 1 + count, size - 1 - count);
  tb::fuzz::ReadSharedWorldMessage(data + 1 + count, size - 1 - count);
  return 0;
}
