// The voice step of every frame: the blocked-talker properties each network
// player keeps for every peer, then the drain of the local users' outgoing
// voice rings into voice messages for every connected peer.
#include <algorithm>
#include <vector>

#include "lobby_control/lobby_control.h"
#include "signed_words.h"
#include "net_records/properties.h"
#include "lobby_control/voice_messages.h"
#include "net_transport/property_core.h"
#include "consolelib/session_service.h"
#include "consolelib/voice_engine.h"
#include "game_pools/pools.h"
#include "matchmaking/voice_talkers.h"
#include "matchmaking/net_player_objects.h"
#include "net_transport/net_messages.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "net_records/net_player_table.h"
#include "net_core/net_core.h"
#include "net_records/net_player.h"
#include "net_transport/net_objects.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_state.h"
#include "net_records/peer_slots.h"

using namespace tb;

namespace {

uint32_t blocked_at(uint32_t object, uint32_t k) { return object + kBlockedTalkers + kBlockedTalkerStride * k; }

int32_t value_for_peer(PPCContext& ctx, uint8_t* base, uint32_t property, uint32_t peer) {
  const uint32_t routine = Load32(base, Load32(base, property) + kPropertyValueForPeerSlot);
  return static_cast<int8_t>(CallRoutine(ctx, base, routine, {property, peer}) & 0xFF);
}

void set_for_peer(PPCContext& ctx, uint8_t* base, uint32_t property, int32_t value, uint32_t peer) {
  slots::PropertySetInt8ForPeer.Call(ctx, base, property, static_cast<uint32_t>(value), peer);
}

// The ids of P's players that E's user keeps muted, at most four.
std::vector<int32_t> muted_on(PPCContext& ctx, uint8_t* base, uint32_t listener, uint32_t peer) {
  std::vector<int32_t> ids;
  GuestFrame frame(ctx, 16);
  const uint32_t it = frame.locals(), result = it + sizeof(ChildListIterator);
  const uint32_t user = View<NetPlayer>(base, listener).user_word;
  for (uint32_t w = slots::ListIterBegin.Call(ctx, base, it, peer); w != 0;
       w = slots::ListIterNext.Call(ctx, base, it)) {
    Store32(base, result, 0);
    SetArguments(ctx, {user, 0, result});
    ctx.r4.u64 = Load64(base, w + netplayer::kUserId);
    slots::VoiceMuteQuery.Call(ctx, base);
    if (Load32(base, result) != 0 && ids.size() < kBlockedTalkerCount)
      ids.push_back(static_cast<int32_t>(Load32(base, w + netplayer::kRecordId)));
  }
  return ids;
}

void blocked_upkeep(PPCContext& ctx, uint8_t* base) {
  ForEachNetObject(ctx, base, 2, kNetObjectTypePlayer, [&](uint32_t e) {
    ForEachLivePeer(ctx, base, 0, [&](uint32_t p) {
      if (slots::NetSystemLinkGet.Call(ctx, base) != 0) {
        for (uint32_t k = 0; k < kBlockedTalkerCount; ++k) set_for_peer(ctx, base, blocked_at(e, k), -1, p);
        return;
      }
      std::vector<int32_t> ids = muted_on(ctx, base, e, p);
      // An id that stays keeps its property; one no longer muted frees it.
      for (uint32_t k = 0; k < kBlockedTalkerCount; ++k) {
        const int32_t v = value_for_peer(ctx, base, blocked_at(e, k), p);
        if (v < 0) continue;
        auto found = std::find(ids.begin(), ids.end(), v);
        if (found != ids.end()) *found = -1;
        else set_for_peer(ctx, base, blocked_at(e, k), -1, p);
      }
      for (int32_t id : ids) {
        if (id < 0) continue;
        for (uint32_t k = 0; k < kBlockedTalkerCount; ++k)
          if (value_for_peer(ctx, base, blocked_at(e, k), p) < 0) {
            set_for_peer(ctx, base, blocked_at(e, k), id, p);
            break;
          }
      }
    });
  });
}

void ring_drain(PPCContext& ctx, uint8_t* base) {
  for (uint32_t u = 0; u < kVoiceRingUsers; ++u) {
    const uint32_t send_at = kVoiceRingSend + 4 * u, write_at = kVoiceRingWrite + 4 * u;
    const uint32_t hold_at = kVoiceRingHoldBack + 4 * u, pending_at = kVoiceRingPending + u;
    const uint32_t talker = slots::NetObjectFindByUserWord.Call(ctx, base, u);
    const uint32_t write = Load32(base, write_at) % kVoiceRingRecords;
    if (talker == 0 || Load32(base, send_at) == write) {
      Store32(base, send_at, write);
      Store32(base, hold_at, 0);
      Store8(base, pending_at, 0);
      continue;
    }
    Store8(base, pending_at, 1);
    uint32_t flag = 0;
    if (slots::NetSystemLinkGet.Call(ctx, base) == 0) {
      const uint32_t slot = slots::FindPlayerSlot.Call(ctx, base, static_cast<int32_t>(u));
      if (slot != 0 && slots::IsPlayerSlotOnline.Call(ctx, base, slot) != 0 &&
          slots::PlayerSlotByteAt.Call(ctx, base, slot, 1u) == 0 &&
          slots::PlayerSlotByteAt.Call(ctx, base, slot, 6u) != 0)
        flag = 1;
    }
    const uint32_t id = Load32(base, talker + netplayer::kRecordId);
    for (uint32_t send = Load32(base, send_at) % kVoiceRingRecords; send != write;) {
      const uint32_t record = kVoiceRing + kVoiceRingRecordBytes * (kVoiceRingRecords * u + send);
      const int32_t age = static_cast<int32_t>(slots::NetTimeElapsedMs.Call(ctx, base) - Load32(base, record + 12));
      const int32_t hold = LoadS32(base, hold_at);
      if (age < hold) {
        if (hold - age >= kVoiceHoldBackSlackMs) Store32(base, hold_at, static_cast<uint32_t>(age));
        break;
      }
      ForEachLivePeer(ctx, base, 1, [&](uint32_t p) {
        slots::VoicePacketBatch.Call(ctx, base, id, record, static_cast<uint8_t>(flag),
                                     static_cast<uint32_t>(Peer(base, p).connection.get()));
      });
      send = (send + 1) % kVoiceRingRecords;
      Store32(base, send_at, send);
    }
  }
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(VoiceFrameUpdate) {
  blocked_upkeep(ctx, base);
  // The engine's callback runs here, on the game's thread, not on the
  // engine's: it queues messages on the transport's connections.
  TB_CALL(VoiceLocalDataPoll);
  ring_drain(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(VoiceStart) {
  {
    GuestFrame frame(ctx, 16);
    const uint32_t setup = frame.locals();
    // The voice set-up record: four bytes, then two words.
    struct VoiceSetup {
      uint8_t bytes[4];
      be<uint32_t> word4, word8;
    };
    auto& s = View<VoiceSetup>(base, setup);
    s.bytes[0] = 4;
    s.bytes[1] = 3;
    s.bytes[2] = 48;
    s.bytes[3] = 0;
    s.word4 = kVoiceSetupWord;
    s.word8 = 0;
    CallGuest(ctx, base, slots::AudioVoiceSetup, {setup});
  }
  slots::VoiceWordSet.Call(ctx, base, slots::VoicePacketCallback.guest_address());
  slots::CreateVoiceEngine.Call(ctx, base, 4u, 4u, 6u, slots::AllocFromPoolZero.guest_address(),
                                slots::PoolFreeDefault.guest_address());
  if (const uint32_t thread = slots::VoiceWordGet.Call(ctx, base))
    CallGuest(ctx, base, slots::ThreadProcessorSet, {thread, 4});
}
