/*
 * Carries a system-link search from the probe to the list of found games. DiscoveryProbeWrite
 * sends a nonce, DiscoveryReplyBuild puts the nonce it is given into a description of this host,
 * DiscoveryReplyRead unpacks such a description, and DiscoveryReplyApply merges it into the
 * found-games table. Read must come before apply, because its complete flag decides whether the
 * reply counts. The search state and the table are shared guest memory, reached through Discovery
 * and FoundGame.
 */
#include "net_session/discovery.h"

#include <algorithm>
#include <cstring>

#include "net_records/properties.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_state.h"
#include "net_records/peer_slots.h"
#include "net_session/transport_classes.h"
#include "net_session/system_link_discovery.h"
#include "rex/logging.h"
#include "net_records/net_player.h"

using namespace tb;

namespace {

// A virtual call done by hand: the property's first word is its class table, and the routine found
// there gets the property as its only argument.
uint32_t property_value(PPCContext& ctx, uint8_t* base, uint32_t property) {
  return CallGuestAddress(ctx, base, Load32(base, Load32(base, property) + kPropertyValueSlot), {property});
}

// A reply's reads, each only while every field before it arrived whole.
class ReplyReader {
 public:
  ReplyReader(uint8_t* base, uint32_t stream) : base_(base), stream_(stream) {}
  bool Has(uint32_t bits) {
    // Failure is sticky. With 20 bits left, a request for 32 fails, and a later one for 6 fails
    // too although 6 bits remain, so no field is read from the wrong place.
    if (complete_ && bitstream::BitsLeft(View<BitStream>(base_, stream_)) < bits) complete_ = false;
    return complete_;
  }
  // A failed read also gives 0, so callers that must keep the old field value ask Has or complete
  // first.
  uint32_t Bits(uint32_t width) { return Has(width) ? bitstream::Read(base_, stream_, width) : 0; }
  uint64_t Bits64() { return Has(64) ? bitstream::Read64(base_, stream_, 64) : 0; }
  // Nothing is written when the bytes are not all there.
  void Bytes(uint32_t to, uint32_t n) {
    if (Has(8 * n)) bitstream::ReadBytes(base_, stream_, to, n);
  }
  // For content that arrived whole but cannot be accepted; later reads then stop as they do after
  // a short packet.
  void Fail() { complete_ = false; }
  bool complete() const { return complete_; }

 private:
  uint8_t* base_;
  uint32_t stream_;
  bool complete_ = true;
};

// Stops at kHostNameMax, so a name without a terminator is not read past its 20 characters.
size_t name_length(const char* from) {
  size_t n = 0;
  while (n < kHostNameMax && from[n] != 0) ++n;
  return n;
}
// The name with room for 21 bytes: at most 20 characters, always ended.
void copy_name(char (&to)[24], const char* from) {
  const size_t n = name_length(from);
  std::memcpy(to, from, n);
  to[n] = 0;
}

}  // namespace

TB_GUEST_FUNCTION(DiscoveryProbeWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  // The id comes from the message's own class table and goes first on the wire.
  const uint32_t id = CallMessageOp(ctx, base, m, kMessageOpClassId);
  const auto& probe = View<DiscoveryProbeMessage>(base, m);
  bitstream::Write(base, s, id, kClassIdBits);
  bitstream::Write64(base, s, probe.nonce, 64);
  bitstream::Write(base, s, probe.config, 32);
}

// Fills the reply at r3 and returns that address. The host name comes from the local peer's first
// player, else the primary player slot, else the default name.
TB_GUEST_FUNCTION(DiscoveryReplyBuild) {
  const uint32_t m = ctx.r3.u32, session_id = ctx.r5.u32, key = ctx.r6.u32, address = ctx.r7.u32;
  const uint64_t nonce = ctx.r4.u64;
  MessageHeaderDefaults(base, m, Load32(base, kDiscoveryReplyClassWord));
  // Clears the 136 bytes behind the 40-byte header, leaving the header defaults alone. Fields not
  // set later, such as extra, or the match settings when there is no lobby manager, therefore go
  // out as 0.
  std::memset(rex::GuestToHost(base, m + sizeof(NetMessage)), 0, sizeof(DiscoveryReplyMessage) - sizeof(NetMessage));
  {
    auto& r = View<DiscoveryReplyMessage>(base, m);
    // A reply built here has no missing fields, so it is marked complete at once.
    r.complete = 1;
    r.nonce = nonce;
  }
  View<DiscoveryReplyMessage>(base, m).config = slots::NetConfigGet.Call(ctx, base);
  auto& r = View<DiscoveryReplyMessage>(base, m);
  rex::ReadBytes(base, session_id, r.session_id, sizeof r.session_id);
  rex::ReadBytes(base, key, r.session_key, sizeof r.session_key);
  rex::ReadBytes(base, address, r.host_address, sizeof r.host_address);

  const uint32_t match = Load32(base, kLobbyManagerInstance);
  if (match != 0) {
    const uint32_t a = property_value(ctx, base, match + kMatchSettingAProperty) & 0xFF;
    const uint32_t b = property_value(ctx, base, match + kMatchSettingBProperty) & 0xFF;
    const uint32_t c = property_value(ctx, base, match + kMatchPlayerLimitProperty) & 0xFF;
    auto& settings = View<DiscoveryReplyMessage>(base, m);
    settings.setting_a = a;
    settings.setting_b = static_cast<uint8_t>(b);
    settings.player_limit = c;
  }

  const uint32_t own = slots::NetSessionObjectGet.Call(ctx, base);
  const uint32_t player = own != 0 ? Peer(base, own).first_player.get() : 0;
  const uint32_t name_at = m + static_cast<uint32_t>(offsetof(DiscoveryReplyMessage, host_name));
  if (player != 0) {
    // One byte more than is read, and zeroed, so a name that uses all 20 characters still ends.
    char name[kHostNameMax + 1] = {};
    rex::ReadBytes(base, player + kNetPlayerNameAt, name, kHostNameMax);
    copy_name(View<DiscoveryReplyMessage>(base, m).host_name, name);
    View<DiscoveryReplyMessage>(base, m).host_user_id = View<NetPlayer>(base, player).user_id.get();
    const uint32_t slot = slots::FindPlayerSlot.Call(ctx, base,
                                                     static_cast<int32_t>(View<NetPlayer>(base, player).user_word.get()));
    // A player without a local slot counts as offline. Only the low byte of the routine's result
    // is tested.
    const bool online = slot != 0 && (slots::IsPlayerSlotOnline.Call(ctx, base, slot) & 0xFF) != 0;
    View<DiscoveryReplyMessage>(base, m).host_online = online ? 1 : 0;
  } else {
    const uint32_t slot = slots::PrimaryPlayerSlot.Call(ctx, base);
    // With nobody to name, the user id and online flag keep the zeros from the clearing above.
    if (slot == 0) {
      char name[kHostNameMax + 1] = {};
      rex::ReadBytes(base, kDefaultHostName, name, kHostNameMax);
      copy_name(View<DiscoveryReplyMessage>(base, m).host_name, name);
    } else {
      slots::NarrowNameCopy.Call(ctx, base, slot + static_cast<uint32_t>(offsetof(PlayerSlot, name)), name_at,
                                 kHostNameMax + 1);
      // Ends the name at its last possible place, whatever the copy left there.
      Store8(base, name_at + kHostNameMax, 0);
      View<DiscoveryReplyMessage>(base, m).host_user_id = slots::PlayerSlotUserId.Call(ctx, base, slot);
      View<DiscoveryReplyMessage>(base, m).host_online =
          (slots::IsPlayerSlotOnline.Call(ctx, base, slot) & 0xFF) != 0 ? 1 : 0;
    }
  }
  ctx.r3.u64 = m;
}

// Reads the fields in wire order straight into the message. A short packet may leave the first
// fields new and the rest old, so the message is to be used only if complete is 1.
TB_GUEST_SIGNED_FUNCTION(DiscoveryReplyRead, uint32_t m, uint32_t s) {
  ReplyReader in(base, s);
  // Read only to move past it.
  in.Bits(kClassIdBits);
  const auto at = [m](size_t offset) { return m + static_cast<uint32_t>(offset); };
  {
    const uint64_t nonce = in.Bits64();
    if (in.complete()) View<DiscoveryReplyMessage>(base, m).nonce = nonce;
  }
  if (in.Has(32)) View<DiscoveryReplyMessage>(base, m).config = in.Bits(32);
  in.Bytes(at(offsetof(DiscoveryReplyMessage, session_id)), 8);
  in.Bytes(at(offsetof(DiscoveryReplyMessage, session_key)), 16);
  in.Bytes(at(offsetof(DiscoveryReplyMessage, host_address)), kXnAddrSize);
  if (in.Has(6)) View<DiscoveryReplyMessage>(base, m).setting_a = in.Bits(6);
  if (in.Has(1)) View<DiscoveryReplyMessage>(base, m).setting_b = static_cast<uint8_t>(in.Bits(1));
  if (in.Has(7)) View<DiscoveryReplyMessage>(base, m).player_limit = in.Bits(7);
  if (in.Has(8)) {
    // The length has 8 bits and can say up to 255, while 20 is the limit: 21 fails the reply, and
    // the fields after it are not read.
    const uint32_t length = in.Bits(8);
    // A name past the field would run over the fields behind it.
    if (length > kHostNameMax) {
      in.Fail();
    } else {
      in.Bytes(at(offsetof(DiscoveryReplyMessage, host_name)), length);
      if (in.complete()) Store8(base, at(offsetof(DiscoveryReplyMessage, host_name)) + length, 0);
    }
  }
  in.Bytes(at(offsetof(DiscoveryReplyMessage, host_user_id)), 8);
  if (in.Has(1)) View<DiscoveryReplyMessage>(base, m).host_online = static_cast<uint8_t>(in.Bits(1));
  if (in.Has(32)) View<DiscoveryReplyMessage>(base, m).extra = in.Bits(32);
  // Set last, when the outcome of each read is known.
  View<DiscoveryReplyMessage>(base, m).complete = in.complete() ? 1 : 0;
}

// Returns 1 whether the reply was merged or ignored. A host that answers again refreshes its entry
// instead of gaining a second one.
TB_GUEST_SIGNED_FUNCTION(DiscoveryReplyApply, uint32_t reply_address) {
  const auto& reply = View<DiscoveryReplyMessage>(base, reply_address);
  auto& search = Discovery(base);
  uint32_t result = 1;
  // The nonce ties a reply to the current probe; an answer to an earlier one with another nonce is
  // dropped.
  if (search.active == 0 || reply.complete == 0 || reply.nonce != search.nonce) return result;
  const uint32_t count = std::min<uint32_t>(search.count, kFoundGamesMax);
  // Stays at count unless the host is already listed, so index == count below means a new entry.
  uint32_t index = count;
  for (uint32_t i = 0; i < count; ++i) {
    if (std::memcmp(FoundGame(base, i).host_address, reply.host_address, kXnAddrSize) == 0) {
      index = i;
      break;
    }
  }
  // With 100 entries a new host gets index 100 and is dropped, while a listed host is still
  // updated.
  if (index >= kFoundGamesMax) return result;
  auto& entry = FoundGame(base, index);
  entry.config = reply.config;
  entry.extra = reply.extra;
  std::memcpy(entry.session_id, reply.session_id, sizeof entry.session_id);
  std::memcpy(entry.session_key, reply.session_key, sizeof entry.session_key);
  std::memcpy(entry.host_address, reply.host_address, kXnAddrSize);
  entry.setting_a = reply.setting_a;
  entry.setting_b = reply.setting_b;
  entry.player_limit = reply.player_limit;
  const size_t n = name_length(reply.host_name);
  std::memcpy(entry.host_name, reply.host_name, n);
  // The entry's name field has no room for a terminator after 20 characters. A name of 5 gets its
  // zero at host_name[5]; one of 20 is ended by name_end, the byte right behind the field.
  if (n < kHostNameMax) entry.host_name[n] = 0;
  entry.name_end = 0;
  entry.host_user_id = reply.host_user_id;
  entry.host_online = reply.host_online;
  FoundGameAnswered(ctx, base, index);
  if (index == count) {
    // The count rises only after the entry is filled, and FoundGameAnswered has by then run with
    // the old count.
    search.count = count + 1;
    const uint8_t* a = entry.host_address;
    rex::GetLogger("net")->info("TBLINK found the game of {}.{}.{}.{}", a[0], a[1], a[2], a[3]);
  }
  return result;
}

TB_GUEST_SIGNED_FUNCTION(DiscoveryActiveGet) { return Discovery(base).active; }

TB_GUEST_SIGNED_FUNCTION(DiscoveryElapsedMs) {
  const uint32_t now = slots::NetTimeElapsedMs.Call(ctx, base);
  // The unsigned difference survives a clock wrap: start 0xFFFFFFF0 and now 0x10 give 32 ms.
  return static_cast<uint32_t>(now - Discovery(base).start);
}

TB_GUEST_SIGNED_FUNCTION(DiscoveryProbeClassId) { return kDiscoveryProbeClassId; }
TB_GUEST_SIGNED_FUNCTION(DiscoveryReplyClassId) { return kDiscoveryReplyClassId; }
