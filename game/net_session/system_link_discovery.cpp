// The search for system-link games: one broadcast probe per search, the
// host's answer, and the found-games table the join screen lists; while the
// list shows, the port asks its hosts again and takes off a game whose host
// stopped answering.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "consolelib/net_library.h"
#include "stage_words/stage_words.h"
#include "net_records/properties.h"
#include "net_transport/bit_stream.h"
#include "net_session/discovery.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/system_link.h"
#include "net_session/transport_classes.h"
#include "net_session/join_messages.h"
#include "net_session/system_link_discovery.h"
#include "rex/logging.h"

using namespace tb;

namespace {

// The lobby manager's property the answer test reads (the reply's are the
// discovery's match settings).
constexpr uint32_t kPlayerLimitProperty = 1100;
// The session record's state word, which must be set before a host answers,
// and its session id and key.
constexpr uint32_t kSessionRecordLiveWord = 8, kSessionInfoSessionId = 17, kSessionInfoSessionKey = 61;

// A listed game is asked again every two seconds; one that answered none
// of those asked in the last five is taken off (a stopped host, not one
// answer lost on the way).
constexpr uint32_t kRecheckEveryMs = 2000, kUnansweredMs = 5000;

// Per console: when each entry last answered and when its hosts were last
// asked, both in the network clock's milliseconds.
struct Recheck {
  std::array<uint32_t, kFoundGamesMax> answered{};
  uint32_t asked = 0;
};
std::map<const uint8_t*, Recheck>& rechecks() {
  static std::map<const uint8_t*, Recheck> by_console;
  return by_console;
}

uint32_t lobby_value(PPCContext& ctx, uint8_t* base, uint32_t offset) {
  const uint32_t lobby = Load32(base, kLobbyManagerInstance);
  if (lobby == 0) return 0;
  return CallVirtual(ctx, base, lobby + offset, kPropertyValueSlot);
}

uint32_t create(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t class_word_at) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, size);
  if (m != 0) MessageHeaderDefaults(base, m, Load32(base, class_word_at));
  return m;
}

void probe_init(PPCContext& ctx, uint8_t* base, uint32_t m, uint64_t nonce) {
  MessageHeaderDefaults(base, m, Load32(base, kDiscoveryProbeClassWord));
  auto& p = View<DiscoveryProbeMessage>(base, m);
  p.nonce = nonce;
  p.config = slots::NetConfigGet.Call(ctx, base);
}

// The broadcast connection, opened when it is not; below 0 when it cannot be.
int32_t broadcast_connection(PPCContext& ctx, uint8_t* base) {
  return static_cast<int32_t>(static_cast<uint32_t>(slots::OpenBroadcastSocket.Call(ctx, base)));
}

// One probe under a fresh nonce on the open broadcast connection.
void send_probe(PPCContext& ctx, uint8_t* base, int32_t connection) {
  CallGuest(ctx, base, slots::__imp__XNetRandom, {kDiscoveryState + uint32_t{offsetof(DiscoveryState, nonce)}, 8});
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(DiscoveryProbeMessage)));
  if (m == 0) return;
  probe_init(ctx, base, m, Discovery(base).nonce);
  slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(connection));
}

// Why this console does not answer a probe, or null when it does.
const char* probe_refusal(PPCContext& ctx, uint8_t* base) {
  if (static_cast<int32_t>(static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base))) != 4) return "not in a session";
  if ((slots::NetSessionActiveGet.Call(ctx, base) & 0xFF) == 0) return "not hosting";
  if (slots::NetSystemLinkGet.Call(ctx, base) == 0) return "not a system-link game";
  if (slots::NetMultiplayerFlagGet.Call(ctx, base) == 0) return "not a multiplayer game";
  const uint32_t limit = lobby_value(ctx, base, kPlayerLimitProperty) & 0xFF;
  if (slots::LobbyPeerWalk.Call(ctx, base) >= limit) return "the lobby is full";
  // Answers wait until the console's own address is known.
  if (NetState(base).title_address_known == 0) return "its own address is not known yet";
  const uint32_t record = slots::NetTitleWordGet.Call(ctx, base);
  if (record == 0 || Load32(base, record + kSessionRecordLiveWord) == 0) return "its session is not live";
  if ((slots::IsFrontEndStage.Call(ctx, base) & 0xFF) == 0) return "not on the front end";
  return nullptr;
}

}  // namespace

namespace tb {

void StripControlCharacters(char* text, size_t size) {
  size_t out = 0;
  for (size_t i = 0; i < size && text[i] != 0; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != 0x7F) text[out++] = text[i];
  }
  if (out < size) std::memset(text + out, 0, size - out);
}

}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(DiscoveryProbeSend) {
  const int32_t connection = broadcast_connection(ctx, base);
  if (connection < 0) return;
  auto& d = Discovery(base);
  d.active = 1;
  d.start = slots::NetTimeElapsedMs.Call(ctx, base);
  d.count = 0;
  Recheck& r = rechecks()[base];
  r = Recheck{};
  r.asked = d.start;
  send_probe(ctx, base, connection);
}

TB_GUEST_SIGNED_FUNCTION(FoundGamesRecheck) {
  auto& d = Discovery(base);
  if (d.active == 0) return;
  Recheck& r = rechecks()[base];
  const uint32_t now = slots::NetTimeElapsedMs.Call(ctx, base);
  const uint32_t count = std::min<uint32_t>(d.count, kFoundGamesMax);
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (now - r.answered[i] > kUnansweredMs) {
      const uint8_t* a = FoundGame(base, i).host_address;
      rex::GetLogger("net")->info("TBLINK the game of {}.{}.{}.{} no longer answers: off the list", a[0], a[1], a[2],
                                  a[3]);
      continue;
    }
    if (kept != i) {
      FoundGame(base, kept) = FoundGame(base, i);
      r.answered[kept] = r.answered[i];
    }
    ++kept;
  }
  d.count = kept;
  if (now - r.asked < kRecheckEveryMs) return;
  if (const int32_t connection = broadcast_connection(ctx, base); connection >= 0) {
    send_probe(ctx, base, connection);
    r.asked = now;
  }
}

void tb::FoundGameAnswered(PPCContext& ctx, uint8_t* base, uint32_t index) {
  if (index < kFoundGamesMax) rechecks()[base].answered[index] = slots::NetTimeElapsedMs.Call(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(FoundGamesClear) {
  Discovery(base).active = 0;
  Discovery(base).count = 0;
}

TB_GUEST_SIGNED_FUNCTION(FoundGamesCount) { return Discovery(base).count; }

TB_GUEST_SIGNED_FUNCTION(FoundGameEntry, int32_t i) {
  const bool inside = i >= 0 && static_cast<uint32_t>(i) < Discovery(base).count && i < static_cast<int32_t>(kFoundGamesMax);
  if (!inside) {
    return 0;
  }
  // The name came from the wire: what the list shows is printable.
  FoundGameRecord& entry = FoundGame(base, static_cast<uint32_t>(i));
  StripControlCharacters(entry.host_name, sizeof entry.host_name);
  return kFoundGamesTable + static_cast<uint32_t>(i) * uint32_t{sizeof(FoundGameRecord)};
}

TB_GUEST_SIGNED_FUNCTION(DiscoveryProbeCreate) {
  const uint32_t m = create(ctx, base, sizeof(DiscoveryProbeMessage), kDiscoveryProbeClassWord);
  if (m != 0) {
    View<DiscoveryProbeMessage>(base, m).nonce = 0;
    View<DiscoveryProbeMessage>(base, m).config = 0;
  }
  return m;
}

TB_GUEST_SIGNED_FUNCTION(DiscoveryReplyCreate) {
  return create(ctx, base, sizeof(DiscoveryReplyMessage), kDiscoveryReplyClassWord);
}

TB_GUEST_SIGNED_FUNCTION(DiscoveryProbeInit, uint32_t m, uint64_t arg2) {
  probe_init(ctx, base, m, arg2);
  return m;
}

TB_GUEST_SIGNED_FUNCTION(DiscoveryReplyInit, uint32_t m) {
  MessageHeaderDefaults(base, m, Load32(base, kDiscoveryReplyClassWord));
  auto& r = View<DiscoveryReplyMessage>(base, m);
  r.complete = 0;
  r.nonce = 0;
  r.host_user_id = 0;
  r.host_online = 0;
  std::memset(r.host_name, 0, sizeof r.host_name);
  r.config = slots::NetConfigGet.Call(ctx, base);
  return m;
}

TB_GUEST_SIGNED_FUNCTION(DiscoveryProbeRead, uint32_t m, uint32_t s) {
  auto left = [&] { return bitstream::BitsLeft(View<BitStream>(base, s)); };
  const bool has_id = left() >= kClassIdBits;
  bitstream::Read(base, s, kClassIdBits);
  if (!has_id || left() < 64) return;
  View<DiscoveryProbeMessage>(base, m).nonce = bitstream::Read64(base, s, 64);
  View<DiscoveryProbeMessage>(base, m).config = bitstream::Read(base, s, 32);
}

TB_GUEST_FUNCTION(DiscoveryProbeApply) {
  const uint32_t m = ctx.r3.u32;
  const char* refusal = probe_refusal(ctx, base);
  if (refusal != nullptr) rex::GetLogger("net")->debug("A game search is not answered: {}", refusal);
  if (refusal == nullptr) {
    rex::GetLogger("net")->debug("A game search is answered");
    const uint32_t reply = slots::AllocFromPoolZero.Call(ctx, base,
                                                         static_cast<uint32_t>(sizeof(DiscoveryReplyMessage)));
    if (reply != 0) {
      const uint32_t record = slots::NetTitleWordGet.Call(ctx, base);
      const auto& probe = View<DiscoveryProbeMessage>(base, m);
      SetArguments(ctx, {reply});
      ctx.r4.u64 = probe.nonce;
      ctx.r5.u64 = record + kSessionInfoSessionId;
      ctx.r6.u64 = record + kSessionInfoSessionKey;
      ctx.r7.u64 = kNetStateBlock + uint32_t{offsetof(NetStateBlock, title_address)};
      TB_CALL(DiscoveryReplyBuild);
      // The searcher copies the echo word unchanged: the probe's
      // configuration is the one value the host has for it.
      View<DiscoveryReplyMessage>(base, reply).extra = View<DiscoveryProbeMessage>(base, m).config.get();
      slots::NetMessageQueue.Call(ctx, base, reply, static_cast<uint32_t>(View<NetMessage>(base, m).connection.get()));
    }
  }
  ctx.r3.u64 = 1;
}


TB_GUEST_FUNCTION(DiscoveryReplyWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  const auto& r = View<DiscoveryReplyMessage>(base, m);
  slots::BitStreamWrite.Call(ctx, base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  bitstream::Write64(base, s, r.nonce, 64);
  bitstream::Write(base, s, r.config, 32);
  bitstream::WriteBytes(base, s, m + uint32_t{offsetof(DiscoveryReplyMessage, session_id)}, 8);
  bitstream::WriteBytes(base, s, m + uint32_t{offsetof(DiscoveryReplyMessage, session_key)}, 16);
  bitstream::WriteBytes(base, s, m + uint32_t{offsetof(DiscoveryReplyMessage, host_address)}, 36);
  bitstream::Write(base, s, r.setting_a & 0x3F, 6);
  bitstream::Write(base, s, r.setting_b & 1, 1);
  bitstream::Write(base, s, r.player_limit & 0x7F, 7);
  const uint32_t length = static_cast<uint32_t>(strnlen(r.host_name, kHostNameMax));
  bitstream::Write(base, s, length, 8);
  bitstream::WriteBytes(base, s, m + uint32_t{offsetof(DiscoveryReplyMessage, host_name)}, length);
  bitstream::WriteBytes(base, s, m + uint32_t{offsetof(DiscoveryReplyMessage, host_user_id)}, 8);
  bitstream::Write(base, s, r.host_online & 1, 1);
  bitstream::Write(base, s, r.extra, 32);
}
