// The per-player input stage of a game step: the current player's pad goes
// to the player update (or to the debug view), then the stick filter flags
// and the step's statistics follow, whatever the control mode.
#include "active_objects/active_objects.h"
#include "game_setup/game_setup.h"
#include "game_items/hands.h"
#include "tb_pch/slot_named.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "game_pads/pads.h"
#include "net_transport/net_transport.h"
#include "net_transport/net_objects.h"
#include "game_pads/upper_calls.h"
#include "game_pads/pad_queries.h"
#include "core_view/view.h"
#include "players/player_record.h"
#include "game_state.h"
#include "world_records/world_records.h"
#include "world_records/character_record.h"
#include "stage_words/game_state_words.h"
#include "active_objects/upper_calls.h"

namespace {

using namespace tb;

// The body's character: no pad input while this flag is set.
constexpr uint32_t kBodyNoInputFlag = 0x20000000;
constexpr int32_t kModeDebugView = 0;
constexpr int32_t kModePlayerControl = 2;
constexpr int32_t kSubModeButtons = 2;
constexpr uint32_t kGameTypeHoldItem = 2;
constexpr uint32_t kGameTypeCarryItem = 3;
constexpr uint32_t kHoldItem = 88;
constexpr uint32_t kAllButtons = 0xFFFFFFFF;

struct PadInput {
  double right_x, right_y, left_x, left_y;
  uint32_t held;
};

PadInput zero_input(const uint8_t* base) {
  const double zero = ImageFloat(base, kConstA80);
  return {zero, zero, zero, zero, 0};
}

double axis(PPCContext& ctx, uint8_t* base, const PadAxisSlot& slot, int32_t pad) {
  // The pad goes as the guest passes it: its word, whatever its sign.
  const auto word = static_cast<uint32_t>(pad);
  return slot.Call(ctx, base, word);
}

// In the game's order of reading: left y, left x, held, right y, right x.
PadInput read_pad(PPCContext& ctx, uint8_t* base, int32_t pad, bool with_buttons) {
  PadInput in{};
  in.left_y = axis(ctx, base, slots::PadAxis1, pad);
  in.left_x = axis(ctx, base, slots::PadAxis0, pad);
  if (with_buttons)
    in.held =
        slots::PadButtonsHeld.Call(ctx, base, static_cast<uint32_t>(pad), kAllButtons);
  in.right_y = axis(ctx, base, slots::PadAxis5, pad);
  in.right_x = axis(ctx, base, slots::PadAxis4, pad);
  return in;
}

void update_player(PPCContext& ctx, uint8_t* base, const PadInput& in) {
  PadCallsUp().player_update_all.Call(ctx, base, 0u, 0u, in.held, in.right_x, in.right_y, in.left_x, in.left_y);
}

// A body whose flag record carries the no-input flag gets no input in a
// network game.
bool body_takes_no_input(const uint8_t* base) {
  uint32_t player = Load32(base, kCurrentPlayerWord);
  if (player == 0) return false;
  uint32_t body = View<PlayerRecord>(base, player).body_object;
  if (body == 0) return false;
  uint32_t flags = View<PositionRecord>(base, body).owner;
  return flags != 0 && (View<CharacterRecord>(base, flags).flags20 & kBodyNoInputFlag) != 0;
}

void network_step(PPCContext& ctx, uint8_t* base, int32_t pad, double frame_time) {
  PadInput in =
      (body_takes_no_input(base) || pad < 0) ? zero_input(base) : read_pad(ctx, base, pad, true);
  update_player(ctx, base, in);
  uint32_t state = slots::FindNetPlayerStateForCurrentPlayer.Call(ctx, base);
  if (state != 0 && slots::NetObjectIsRemote.Call(ctx, base, state) != 0) {
    PadCallsUp().remote_players_place.Call(ctx, base, state, frame_time);
  }
}

// A player without a pad gets zero input on every path, not only the
// network one, so no pad query sees a negative pad.
void hand_on_input(PPCContext& ctx, uint8_t* base, int32_t pad, double frame_time) {
  const int32_t mode = static_cast<int32_t>(slots::ReadWordDEDBC4.Call(ctx, base));
  if (mode == kModeDebugView) {
    double left_x = ImageFloat(base, kConstA80), left_y = left_x;
    uint32_t held = 0;
    if (pad >= 0) {
      held = slots::PadButtonsHeld.Call(ctx, base, static_cast<uint32_t>(pad), kAllButtons);
      left_y = axis(ctx, base, slots::PadAxis1, pad);
      left_x = axis(ctx, base, slots::PadAxis0, pad);
    }
    slots::FlyCameraControl.Call(ctx, base,
                                 left_x,
                                 left_y,
                                 held);
    return;
  }
  if (mode != kModePlayerControl) return;

  const int32_t sub = static_cast<int32_t>(slots::ReadWordDEDBC8.Call(ctx, base));
  if (sub == kSubModeButtons && slots::NetworkGameStartFlag.Call(ctx, base) != 0) {
    network_step(ctx, base, pad, frame_time);
  } else {
    // The sticks-only path hands on no buttons, whatever is held.
    update_player(ctx, base,
                  pad < 0 ? zero_input(base) : read_pad(ctx, base, pad, sub == kSubModeButtons));
  }
  // The menus stand above the pads.
  static const rex::GuestFunctionSlot& pause_menu_update = SlotNamed("PauseMenuUpdate");
  CallGuest(ctx, base, pause_menu_update, {});
}

void set_filter_flags(PPCContext& ctx, uint8_t* base, uint32_t player_index) {
  uint32_t player = Load32(base, kCurrentPlayerWord);
  uint32_t learning = (player == 0 || View<PlayerRecord>(base, player).aim_flag == 0) ? 1 : 0;
  // Indexed by the player, not by the pad.
  slots::SetStickFilterFlag.Call(ctx, base, player_index, uint8_t{0}, static_cast<uint8_t>(learning));
  slots::SetStickFilterFlag.Call(ctx, base, player_index, uint8_t{1}, static_cast<uint8_t>(learning));
}

// Distance on the ground plane since the position the movement step saved.
void add_distance(uint8_t* base) {
  uint32_t player = Load32(base, kCurrentPlayerWord);
  if (player == 0) return;
  const auto& pl = View<PlayerRecord>(base, player);
  uint32_t body = pl.body_object;
  if (body == 0) return;
  const auto& b = View<PositionRecord>(base, body);
  float dx = b.x - pl.previous_position[0];
  float dz = b.z - pl.previous_position[2];
  float d = std::sqrt(std::fmaf(dz, dz, dx * dx));
  auto& stats = View<PlayerStatsRecord>(base, Load32(base, kMissionStats));
  stats.float_56 = stats.float_56 + d;
}

void game_type_statistics(PPCContext& ctx, uint8_t* base) {
  const uint32_t type = slots::GetGameTypeIndex.Call(ctx, base);
  if (type != kGameTypeHoldItem && type != kGameTypeCarryItem) return;
  if (slots::NetMultiplayerFlagGet.Call(ctx, base) != 0) return;
  auto& stats = View<PlayerStatsRecord>(base, Load32(base, kMissionStats));
  if (type == kGameTypeCarryItem) {
    stats.holds_item = ActiveObjectsCallsUp().player_has_item19.Call(ctx, base) != 0 ? 1 : 0;
    return;
  }
  if (ActiveObjectsCallsUp().player_has_item88_free.Call(ctx, base) == 0) {
    stats.holds_item = 0;
    return;
  }
  if (slots::PlayerHandWord.Call(ctx, base, 0u) != kHoldItem) {
    slots::HandStartAction.Call(ctx, base, 0u, kHoldItem);
    auto& hand = View<PlayerRecord>(base, Load32(base, kCurrentPlayerWord)).hands[0];
    if (hand.state == 2) hand.state = 5;
  }
  stats.ticks = static_cast<int32_t>(static_cast<uint32_t>(stats.ticks) + Load32(base, kFrameStep));
  stats.holds_item = 1;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PlayerInputStep, double frame_time) {
  const uint32_t player = slots::GetCurrentPlayerIndex.Call(ctx, base);
  static const rex::GuestFunctionSlot& modifier_code_input = SlotNamed("ModifierCodeInputStep");
  CallGuest(ctx, base, modifier_code_input, {player});
  // The index goes on as a signed byte; it is 0..3.
  const int32_t pad = static_cast<int32_t>(static_cast<uint32_t>(slots::UserIndexForPlayer.Call(ctx, base,
                                                                                                static_cast<uint32_t>(static_cast<int8_t>(player)))));

  hand_on_input(ctx, base, pad, frame_time);
  set_filter_flags(ctx, base, player);
  add_distance(base);
  game_type_statistics(ctx, base);
}
