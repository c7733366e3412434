// The current player's return after a death (start values, a spawn pad, the
// start items again), the body's part of the stage set-up, the emptying of
// the inventory pool and the stop of the two sounds the control step keeps.
#include <cmath>

#include "game_setup/game_setup.h"
#include "game_audio/game_audio.h"
#include "game_items/hands.h"
#include "players/present_players.h"
#include "net_transport/net_transport.h"
#include "player_control/inventory.h"
#include "player_control/player_control.h"
#include "player_control/player_life.h"
#include "players/player_record.h"
#include "player_control/player_view.h"
#include "players/record_words.h"
#include "players/item_tables.h"
#include "player_control/player_support_calls.h"
#include "player_control/spawn_points.h"
#include "image_constants.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace tb {
namespace {

using namespace tb::life;

// Two words that hold sound handles, with 0 standing for no sound. The stage set-up zeroes both
// through its list of zero words, and PlayerSoundsStop reads them.
constexpr uint32_t kPlayerSoundHandles[] = {0x82F1F8E4, 0x82F1F8E8};

// Handles the item and ammunition entries of the set-up list and passes over the rest. The stage
// set-up has by then turned some entries' integers into floats and their text ids into TextById
// results in place, so handling those types again on a respawn would convert converted data.
void respawn_entry(PPCContext& ctx, uint8_t* base, uint32_t e, int32_t type) {
  if (type != kSetupItem && type != kSetupAmmo) return;
  const auto& gift = View<SetupGiftEntry>(base, e);
  if (gift.selector != SetupSelector(ctx, base)) return;
  // The callback is empty here, while the stage set-up passes one that loads the second item's
  // asset.
  if (type == kSetupItem)
    GiveListItem(ctx, base, gift.first, gift.second, [] {});
  else
    slots::GivePlayerAmmo.Call(ctx, base, static_cast<int32_t>(gift.first), static_cast<int32_t>(gift.second));
}

// Puts the player on a chosen spawn point with a random heading; the stage set-up instead takes
// the heading from the pad's facing. ChooseSpawnPoint writes the point into the guest frame and
// returns the floor height and floor triangle with it.
void place_on_spawn_point(PPCContext& ctx, uint8_t* base, uint32_t player) {
  auto& plr = View<PlayerRecord>(base, player);
  auto& pl = View<PlayerRecord>(base, player);
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  GuestFrame frame(ctx, 16);
  const uint32_t position = frame.locals();
  const SpawnPoint spawn = ChooseSpawnPoint(ctx, base, position);
  const auto& place = View<Vec3>(base, position);
  const float x = place.x, y = place.y, z = place.z;

  // The random word becomes a heading in radians, which sin and cos need below, while yaw keeps
  // the same angle in degrees. A heading of 0 faces along +z, and a quarter turn gives a facing of
  // (-1, 0, 0).
  const float w = static_cast<float>(RandomWord(ctx, base));
  const float h = (w * ImageFloat(base, kConst36CC)) * ImageFloat(base, kFullTurnRadians);
  pl.yaw = h * ImageFloat(base, kRadiansToDegrees);
  pl.ground_height = spawn.floor;
  pl.rise_smoothing = ImageFloat(base, kFloorLevelScale) * spawn.floor;

  pl.floor_triangle = spawn.room;
  plr.view_floor_triangle = spawn.room;
  for (be<float>* at : {pl.position, pl.view_eye, pl.view_point}) {
    at[0] = x;
    at[1] = y;
    at[2] = z;
  }
  pl.view_direction[0] = one;
  pl.view_direction[1] = zero;
  pl.view_direction[2] = zero;
  pl.view_up[0] = zero;
  pl.view_up[1] = one;
  pl.view_up[2] = zero;
  pl.collision_radius = ImageFloat(base, kConstC28);
  pl.facing_x = -static_cast<float>(std::sin(h));
  pl.facing_y = zero;
  pl.facing_z = static_cast<float>(std::cos(h));

  // The previous position moves along with the player, so the distance from the place of death to
  // the spawn point does not remain as a difference between the two.
  pl.previous_position[0] = x;
  pl.previous_position[1] = y;
  pl.previous_position[2] = z;
  // The body can be 0, because the stage set-up finds no free position once the free list is used
  // up. The player is then placed without one.
  if (const uint32_t body = pl.body_object.get(); body != 0) {
    View<PositionRecord>(base, body).x = x;
    View<PositionRecord>(base, body).y = y;
    View<PositionRecord>(base, body).z = z;
    View<PositionRecord>(base, body).triangle = spawn.room;
  }
  ScaleViewPoint(base, player);
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(PlayerRespawn) {
  // The list address is read before the two set-up calls, so the walk further down uses the word
  // as it stood on entry.
  const uint32_t list = Load32(base, kPlayerSetupListWord);
  slots::PlayerSpawnSetup.Call(ctx, base);
  slots::PlayerBodyStageSetup.Call(ctx, base);

  const uint32_t player = CurrentPlayerAddress(base);
  auto& plr = View<PlayerRecord>(base, player);
  auto& pl = View<PlayerRecord>(base, player);
  // PlayerUpdateAll keeps both hands on item 0 and may ask for the front-end stage while
  // death_state is not 0, so this reset is what ends the death handling.
  pl.death_state = 0;
  pl.death_fade_started = static_cast<uint32_t>(0);
  pl.death_view_finished = static_cast<uint32_t>(0);
  plr.random_view_anim = 1;
  pl.hit_display_index = 7;
  pl.hit_tint_index = 7;
  pl.flag_word_a = 0;
  pl.flag_word_b = 2;
  // While this word is not 0, MessageQueueStep returns at once and the message times stand still.
  pl.flag_word_c = static_cast<uint32_t>(0);
  Store32(base, kGlobalPlayerFlags, 0);

  // In a running network game with a network mode the network code places
  // the player.
  const bool network_places = slots::IsNetworkGame.Call(ctx,
                                                        base) != 0 && static_cast<uint32_t>(slots::NetModeGet.Call(ctx,
                                                                                                                   base)) != 0;
  // Both conditions must hold for the placement to be left out: a network game whose mode word is
  // 0 still places the player here.
  if (!network_places) place_on_spawn_point(ctx, base, player);

  // Inventory and ammunition are emptied before the walk, because the walk hands out the start
  // items and ammunition again. In the other order the new ones would be wiped.
  slots::ClearPlayerInventory.Call(ctx, base);
  for (uint32_t t = 0; t < kAmmoTypes; ++t) pl.ammo[t] = 0;
  WalkPlayerSetupList(ctx, base, list, [&](uint32_t e, int32_t type) { respawn_entry(ctx, base, e, type); });

  const float zero = ImageFloat(base, kConstA80);
  pl.motion_float380 = zero;
  pl.vertical_speed = ImageFloat(base, kConst3CDC);
  pl.motion_float388 = zero;
  const uint32_t body = pl.body_object.get();
  const uint32_t character = body == 0 ? 0 : View<PositionRecord>(base, body).owner;
  auto& ch = View<CharacterRecord>(base, character);
  if (character != 0) {
    // Sets up the same fields as StartPlayerBodyFade. The fade begins at the character's present
    // alpha, so a body that is partly visible does not jump, and PlayerUpdatePostStep then moves
    // it on.
    pl.body_fade_time = zero;
    pl.body_fade_duration = ImageFloat(base, kConst30B0);
    pl.body_fade_from = static_cast<float>(ch.draw_alpha) * ImageFloat(base, kImageByteToUnit);
    pl.body_fade_to = ImageFloat(base, kConstAD8);
  }
}

// Writes all ones to the first word of each 20-byte pool entry and leaves the other 16 bytes as
// they are; entry 3 starts at pool + 60. With a count of 0 no entry is written, but the list heads
// and the selection still go back to 0.
TB_GUEST_SIGNED_FUNCTION(ClearPlayerInventory) {
  auto& pl = CurrentPlayerRecord(base);
  // The count is read again for every entry, as the game does.
  for (int32_t i = 0; i < pl.inventory_count; ++i) Store32(base, pl.inventory_pool + 20 * static_cast<uint32_t>(i), 0xFFFFFFFFu);
  pl.inventory_head = 0;
  pl.keyed_head = 0;
  pl.selected_position = 0;
}

TB_GUEST_SIGNED_FUNCTION(PlayerSoundsStop) {
  for (uint32_t word : kPlayerSoundHandles) {
    // A handle of 0 or a sound whose state is 0 is passed over. The words keep their handles after
    // the stop.
    const uint32_t slot = Load32(base, word);
    if (slot != 0 && slots::GetSoundState.Call(ctx, base, slot) != 0)
      slots::StopSound.Call(ctx, base, slot);
  }
}

TB_GUEST_SIGNED_FUNCTION(PlayerBodyStageSetup) {
  const uint32_t player = CurrentPlayerAddress(base);
  auto& plr = View<PlayerRecord>(base, player);
  auto& pl = View<PlayerRecord>(base, player);
  const float s = LoadF32(base, Load32(base, kMissionStats) + 100);
  // fma rounds once, after the subtraction. A separate multiply and subtract could differ in the
  // last bit.
  pl.head_height_2 = std::fma(s, ImageFloat(base, kConst3AF8), -ImageFloat(base, kConstB88));
  pl.kills = 0;
  plr.life_start = static_cast<int32_t>(Load32(base, kFrameStamp));
  pl.health_display_ticks = 0;
  slots::GiveInventoryItem.Call(ctx, base, 1u);
  // With one player the hands and the body model are left alone. With more, the hands take the
  // start items that the stage walk stored, hand 1 first.
  if (static_cast<int32_t>(slots::CountPlayers.Call(ctx, base)) < 2) return;
  slots::HandStartAction.Call(ctx, base, 1u, Load32(base, kStartItemHand1));
  slots::HandStartAction.Call(ctx, base, 0u, Load32(base, kStartItemHand0));
  // A stage's first set-up finds the body object without its character: the
  // step builds it, so the other players see this one and its held items
  // (a remote player's replayed shots show on them); later it re-seats it.
  const uint32_t body = pl.body_object;
  // The step is left out when there is no body model and either no body or a body that already has
  // a character. The test for 0 comes before the owner is read, so address 0 is not used as a
  // record.
  if (pl.body_model != 0 || (body != 0 && View<PositionRecord>(base, body).owner == 0))
    CallGuest(ctx, base, slots::PlayerBodyModelStep, {});
}

// The item list below reaches this through its interface.
const tb::UpperRoutineFill fill_clear_player_inventory{tb::StageObjectsCallsUp().clear_player_inventory,
                                                       tb::slots::ClearPlayerInventory};
