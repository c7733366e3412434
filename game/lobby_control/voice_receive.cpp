// Voice that arrives and voice the engine makes: each received packet goes
// to the engine once every local listener's say on its talker is settled
// (the listener's privileges and both sides' blocked talkers), and each
// packet the engine makes goes to the connections of its targets, or to the
// engine again for a target on this console.
#include <algorithm>
#include <vector>

#include "net_records/properties.h"
#include "signed_words.h"
#include "lobby_control/voice_messages.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "net_records/net_player_table.h"
#include "matchmaking/voice_talkers.h"
#include "matchmaking/net_player_objects.h"
#include "net_core/net_core.h"
#include "net_records/net_player.h"
#include "net_transport/net_objects.h"
#include "net_replication/net_replication.h"
#include "net_transport/net_state.h"

using namespace tb;

namespace {

constexpr uint32_t kOnlineMultiplayer = 2;

// The whole 64-bit r3 is read back after the call because an online key is a full user id, and a
// 32-bit return would cut off its upper half.
uint64_t talker_key(PPCContext& ctx, uint8_t* base, uint32_t object) {
  slots::TalkerKeyGet.Call(ctx, base, object);
  return ctx.r3.u64;
}

// Gives the value that entry k of the object's blocked talkers holds for one peer. The low byte of
// the answer is sign-extended, so 0xFF comes back as -1, the same answer as for a property whose
// class has no such routine.
int32_t blocked_for_peer(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t k, uint32_t peer) {
  const uint32_t property = object + kBlockedTalkers + kBlockedTalkerStride * k;
  const uint32_t routine = Load32(base, Load32(base, property) + kPropertyValueForPeerSlot);
  if (routine == 0) return -1;
  return static_cast<int8_t>(CallRoutine(ctx, base, routine, {property, peer}) & 0xFF);
}

bool finds_friend(PPCContext& ctx, uint8_t* base, uint32_t slot, uint64_t id) {
  return slots::PlayerSlotEntry3272.Call(ctx, base, slot, id) != 0;
}

// Decides whether one listener may hear one talker. The answer starts from where the talker is,
// and each later test can only turn it to false, so the order of the tests does not change the
// result.
bool audible(PPCContext& ctx, uint8_t* base, uint32_t talker, uint32_t listener, uint32_t flag) {
  // A talker on this console starts as not heard, so its own players' voices are denied to the
  // listeners here.
  bool heard = (slots::NetObjectIsLocal.Call(ctx, base, talker) & 0xFF) == 0;
  // While the pending word is set, neither the privileges nor the blocked talkers are looked at,
  // and the talker's place alone decides.
  if (CallGuest(ctx, base, slots::NetPendingWordGet, {}) != 0) return heard;
  const uint64_t talker_id = Load64(base, talker + netplayer::kUserId);
  const uint32_t slot = slots::FindPlayerSlot.Call(ctx, base,
                                                   static_cast<int32_t>(View<NetPlayer>(base, listener).user_word.get()));
  // A listener without a slot has no friends and is not online.
  if (flag != 0 && (slot == 0 || !finds_friend(ctx, base, slot, talker_id))) heard = false;
  if (slot != 0 && slots::IsPlayerSlotOnline.Call(ctx, base, slot) != 0 &&
      (slots::PlayerSlotByteAt.Call(ctx, base, slot, 1u) & 0xFF) == 0) {
    // With byte 1 clear, the talker stays heard only if byte 6 is set and the talker is a friend.
    // For example, byte 1 = 0 and byte 6 = 0 deny even a friend, while byte 1 = 1 skips this test
    // altogether.
    const bool friends_only = (slots::PlayerSlotByteAt.Call(ctx, base, slot, 6u) & 0xFF) != 0;
    if (!(friends_only && finds_friend(ctx, base, slot, talker_id))) heard = false;
  }
  const int32_t talker_net_id = LoadS32(base, talker + netplayer::kRecordId);
  const int32_t listener_net_id = LoadS32(base, listener + netplayer::kRecordId);
  const uint32_t talker_owner = Load32(base, talker + netplayer::kOwner);
  const uint32_t listener_owner = Load32(base, listener + netplayer::kOwner);
  // Both directions count: the listener's entries are read as they stand for the peer that owns
  // the talker, and the talker's entries as they stand for the listener's peer. One match on
  // either side is enough to deny.
  for (uint32_t k = 0; k < kBlockedTalkerCount; ++k) {
    const int32_t mine = blocked_for_peer(ctx, base, listener, k, talker_owner);
    // The test for a negative value keeps an empty entry (-1) from matching a talker whose record
    // id is itself -1.
    if (mine >= 0 && mine == talker_net_id) heard = false;
    if (blocked_for_peer(ctx, base, talker, k, listener_owner) == listener_net_id) heard = false;
  }
  return heard;
}

// The arguments are set as 32-bit words first and the key is put in r4 afterwards. In the other
// order the placeholder 0 would overwrite the key.
void call_with_key(PPCContext& ctx, uint8_t* base, rex::GuestFunctionSlot& slot, uint32_t user, uint64_t key) {
  SetArguments(ctx, {user, 0});
  ctx.r4.u64 = key;
  slot.Call(ctx, base);
}

// As in call_with_key, the 64-bit key goes in after the word arguments, here into r3.
void submit(PPCContext& ctx, uint8_t* base, uint64_t key, uint32_t packet, uint32_t size) {
  SetArguments(ctx, {0, packet, size});
  ctx.r3.u64 = key;
  slots::VoicePacketSubmit.Call(ctx, base);
}

}  // namespace

// Outside online multiplayer the key is the record id plus one, which leaves 0 free to mean "no
// key": record id 0 gives key 1, and the invalid id gives 0. Callers must test for 0 before they
// use the key.
TB_GUEST_SIGNED_FUNCTION(TalkerKeyGet, uint32_t object) {
  if (NetState(base).multiplayer == kOnlineMultiplayer) {
    return Load64(base, object + netplayer::kUserId);
  }
  const uint32_t id = Load32(base, object + netplayer::kRecordId);
  return id == Load32(base, kInvalidIdWord) ? 0 : uint64_t{static_cast<uint32_t>(id + 1)};
}

TB_GUEST_SIGNED_FUNCTION(VoicePacketReceive, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint8_t arg4) {
  const uint32_t talker = arg1, packet = arg2, size = arg3, flag = arg4;
  const uint64_t key = talker_key(ctx, base, talker);
  if (key == 0) return;
  std::vector<uint32_t> listeners;
  // The listeners are collected before any of them is handled, so the engine calls below do not
  // run inside the walk over the object list.
  ForEachNetObject(ctx, base, 2, kNetObjectTypePlayer, [&](uint32_t l) { listeners.push_back(l); });
  // Allow or deny is set again for each listener on each packet, so a changed privilege or blocked
  // entry takes effect with the next packet. This must come before the submit, which passes the
  // packet on once for all listeners.
  for (uint32_t listener : listeners) {
    const uint32_t user = View<NetPlayer>(base, listener).user_word.get();
    call_with_key(ctx, base, audible(ctx, base, talker, listener, flag) ? slots::VoiceTalkerAllow : slots::VoiceTalkerDeny,
                  user, key);
  }
  submit(ctx, base, key, packet, size);
}

TB_GUEST_SIGNED_FUNCTION(VoicePacketCallback, uint32_t user, uint32_t arg2, uint32_t keys, uint32_t packet,
                         uint32_t size) {
  // The engine names at most one target per remote talker it may know.
  const uint32_t targets = std::min<uint32_t>(arg2, kVoiceTargetsMost);
  const uint32_t talker = slots::NetObjectFindByUserWord.Call(ctx, base, user);
  if (talker == 0) return;
  std::vector<uint32_t> players;
  ForEachNetObject(ctx, base, 0, kNetObjectTypePlayer, [&](uint32_t o) { players.push_back(o); });
  // Holds the peer slots already served. Several targets can sit behind one connection, and the
  // packet must go there once: targets on slots 3, 3 and -1 give one batch for slot 3 and one
  // local submit.
  std::vector<int32_t> used;
  for (uint32_t i = 0; i < targets; ++i) {
    const uint64_t want = Load64(base, keys + 8 * i);
    uint32_t target = 0;
    for (uint32_t o : players)
      if (talker_key(ctx, base, o) == want) {
        target = o;
        break;
      }
    // A key that matches no present player is passed over, and the remaining targets are still
    // served.
    if (target == 0) continue;
    const int32_t slot = static_cast<int32_t>(static_cast<uint32_t>(slots::NodeOwnerWordGet.Call(ctx, base, target)));
    if (std::find(used.begin(), used.end(), slot) != used.end()) continue;
    used.push_back(slot);
    // A slot of 0 or more is a connection and gets the packet under the talker's record id. A
    // negative slot is a target on this console, so the packet goes back to the engine under the
    // talker's key, unless that key is 0.
    if (slot >= 0) {
      slots::VoicePacketBatch.Call(ctx, base, Load32(base, talker + netplayer::kRecordId), packet, uint8_t{0},
                                   static_cast<uint32_t>(slot));
    } else if (const uint64_t own = talker_key(ctx, base, talker); own != 0) {
      submit(ctx, base, own, packet, size);
    }
  }
}
