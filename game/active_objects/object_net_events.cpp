// A dying player's items fall to the ground as loose pick-ups, and in a
// network game every peer recreates the same drops from the item-drop
// messages.
#include "active_objects/active_objects.h"
#include "world_records/world_records.h"
#include "game_setup/game_setup.h"
#include "players/item_lists.h"
#include "players/present_players.h"
#include "active_objects/held_item_models.h"
#include "net_transport/net_transport.h"
#include "players/player_record.h"
#include "rex/logging.h"
#include "stage_objects/stage_objects.h"
#include "render_models/render_models.h"
#include "stage_objects/object_records.h"
#include "stage_objects/id_counters.h"
#include "active_objects/upper_calls.h"

using namespace tb;

namespace tb {
namespace {

constexpr uint32_t kOwnerHeld = 352;  // two PositionRecord words of the body owner's hands
constexpr uint32_t kDropFlags = 0x20000000;
constexpr int32_t kFirstItemCode = 1;
constexpr int32_t kLastItemCode = 88;
constexpr uint32_t kDropPlayerMask = 3;
constexpr uint32_t kDropTeamFlag = 4;
constexpr uint32_t kMessageDropId = 40;
constexpr uint32_t kMessageItemCode = 44;

bool multiplayer_network(PPCContext& ctx, uint8_t* base) {
  return slots::IsNetworkGame.Call(ctx, base) != 0 && slots::NetMultiplayerFlagGet.Call(ctx, base) != 0;
}

// The model of an item's pick-up, -1 none. Codes outside the item table are
// refused before the table is read: a peer's message may carry any value.
int32_t pickup_model(PPCContext& ctx, uint8_t* base, int32_t code) {
  if (code < kFirstItemCode || code > kLastItemCode) return -1;
  return static_cast<int32_t>(static_cast<uint32_t>(slots::MapItemCodeToType.Call(ctx, base,
                                                                                  static_cast<uint32_t>(code))));
}

// Spawns the item at the owner and lets it fall: the new PositionRecord, or 0.
uint32_t drop_item(PPCContext& ctx, uint8_t* base, uint32_t owner, int32_t model, int32_t code) {
  const uint32_t p = slots::SpawnObjectForOwner.Call(ctx, base, owner, static_cast<int32_t>(model),
                                                     static_cast<uint8_t>(code), kDropFlags, 0u, 0u);
  if (p == 0) return 0;
  slots::ReleaseAttachedObject.Call(ctx, base, p, 1u);
  slots::DropObject.Call(ctx, base, p);
  return p;
}

}  // namespace

bool ApplyItemDropMessage(PPCContext& ctx, uint8_t* base, uint32_t message, const ItemDropSender& sender) {
  const uint32_t id = Load32(base, message + kMessageDropId);
  const uint32_t code = Load32(base, message + kMessageItemCode);
  // A peer may only drop from its own player's body; team items are the
  // host's to drop.
  const bool allowed = (id & kDropTeamFlag) != 0 ? sender.hosts
                                                  : static_cast<int32_t>(id & kDropPlayerMask) == sender.player_index;
  if (!allowed) {
    rex::GetLogger("objects")->warn("Objects: item drop {} from player {} refused; the drop is not that player's", id,
                                    sender.player_index);
    return false;
  }
  slots::ApplyRemoteObjectEvent.Call(ctx, base, id, static_cast<int32_t>(code));
  return true;
}

}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(PlayerObjectNetEvent) {
  const uint32_t player = CurrentPlayerAddress(base);
  const uint32_t body = View<PlayerRecord>(base, player).body_object.get();
  const uint32_t owner = body != 0 ? View<PositionRecord>(base, body).owner.get() : 0;
  if (owner == 0) return;
  for (uint32_t hand = 0; hand < 2; ++hand) {
    const uint32_t held = Load32(base, owner + kOwnerHeld + 4 * hand);
    if (held == 0) continue;
    const uint32_t object = View<PositionRecord>(base, held).owner.get();
    View<ObjectRecord>(base, object).state |= kObjectRemoveNextUpdate;
  }
  const bool networked = multiplayer_network(ctx, base);
  // Only the console that owns the player drops its items; the peers follow
  // its messages.
  if (networked && slots::CurrentPlayerNetValue.Call(ctx, base) == 0) return;
  for (int32_t code = kFirstItemCode; code <= kLastItemCode; ++code) {
    const int32_t model = pickup_model(ctx, base, code);
    if (model == -1 || ActiveObjectsCallsUp().inventory_has_item_a.Call(ctx, base, static_cast<uint32_t>(code)) == 0)
      continue;
    const uint32_t p = drop_item(ctx, base, owner, model, code);
    if (p == 0) continue;
    if (multiplayer_network(ctx, base) && slots::CurrentPlayerNetValue.Call(ctx, base) != 0) {
      const uint32_t index = slots::GetCurrentPlayerIndex.Call(ctx, base);
      const uint32_t id = slots::SequenceCounterNext.Call(ctx, base, index, uint8_t{0});
      View<PositionRecord>(base, p).net_a = static_cast<int32_t>(id);
      ActiveObjectsCallsUp().net_event_send_a.Call(ctx, base, id, static_cast<uint32_t>(code));
    }
  }
}

TB_GUEST_SIGNED_FUNCTION(ApplyRemoteObjectEvent, uint32_t id, int32_t code) {
  if (!multiplayer_network(ctx, base)) return;
  const uint32_t player = PlayerRecordWord(base, id & kDropPlayerMask);
  if (player == 0) return;
  const uint32_t body = View<PlayerRecord>(base, player).body_object.get();
  if (body == 0) return;
  const uint32_t owner = View<PositionRecord>(base, body).owner.get();
  if (owner == 0) return;
  const int32_t model = pickup_model(ctx, base, code);
  if (model == -1) {
    if (code < kFirstItemCode || code > kLastItemCode)
      rex::GetLogger("objects")->warn("Objects: item drop {} names item code {}, which is no item; ignored", id, code);
    return;
  }
  if (const uint32_t p = drop_item(ctx, base, owner, model, code); p != 0)
    View<PositionRecord>(base, p).net_a = static_cast<int32_t>(id);
}
