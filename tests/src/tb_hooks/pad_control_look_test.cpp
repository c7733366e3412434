// The pad step of the game with the port's look hooks in it: the modern
// look turns the player by the stick pair the pad step hands over, pitch
// inverted exactly when the game's own look is, and the game's own look
// then sees no stick.
#include <cmath>
#include <map>
#include <vector>

#include "player_hands/player_hands.h"
#include "stage_words/stage_words.h"
#include "character_models/character_models.h"
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "front_end_setup/front_end_setup.h"
#include "game_items/hands.h"
#include "game_items/items.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "players/item_tables.h"
#include "game_pads/pads.h"
#include "game_state.h"
#include "input_hook_bench.h"
#include "player_control/inventory.h"
#include "player_control/pad_control.h"
#include "player_control/player_control.h"
#include "player_control/player_moves.h"
#include "player_control/crosshair_aim.h"
#include "player_control/pad_response.h"
#include "player_control/player_angles.h"
#include "player_control/hand_selection.h"
#include "player_control/scene_steps.h"
#include "player_control/value_slots.h"
#include "player_control/match_state_words.h"
#include "player_control/inventory_sets.h"
#include "player_support/player_support.h"
#include "render_front/render_front.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "support/pad_control_image.h"
#include "render_text/timed_overlay.h"

namespace tb::test {
namespace {

constexpr uint32_t kRecord = 0x40100000;
constexpr uint32_t kPool = 0x40110000;
constexpr float kFull = kPadFullScale;
constexpr float kHalf = kPadDeadZoneHalf;
constexpr float kLayoutDz = kPadLayoutDeadZone;

class PadControlLook : public InputHookBench {
 protected:
  void SetUp() override {
    InputHookBench::SetUp();
    Set("tb_pad_modern_look", "true");
    PlayerRecordBuilder(base(), kRecord).Slot(0).Current().Position(1, 2, 3);
    player().inventory_pool = kPool;
    player().inventory_count = 4;
    for (uint32_t i = 0; i < 4; ++i) WriteU32(kPool + 20 * i, static_cast<uint32_t>(kInventoryFree));

    WritePadControlImage(base());

    Double(slots::GetCurrentPlayerIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::GetPlayerOptionBit3, [this](PPCContext& c, uint8_t*) { c.r3.u64 = inverted_; });
    Double(slots::GetPlayerOptionBit5, [this](PPCContext& c, uint8_t*) { c.r3.u64 = toggle_aim_; });
    Double(slots::GetCurrentPlayerControlLayout, [this](PPCContext& c, uint8_t*) { c.r3.u64 = layout_; });
    Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
    Double(slots::PauseWord, [this](PPCContext& c, uint8_t*) { c.r3.u64 = menu_open_; });
    Double(slots::CheckPlayerWord8260, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::TimedOverlayActive, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    curve_a_ = &Double(slots::StickSquareBlend);
    curve_b_ = &Double(slots::StickToSquare);
    menu_step_ = &Double(slots::MenuStateStep);
    Double(slots::PlayerHandWord, [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0 ? hand0_ : 0; });
    Double(slots::ItemHasFlag, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = (item_flags_[c.r3.u32] & c.r4.u32) != 0 ? 1 : 0;
    });
    hands_update_ = &Double(slots::HandsUpdate);
    Double(slots::PlayerHandByte, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    flags_b_ = &Double(slots::ChangeCurrentPlayerFlagsB);
    zoom_out_ = &Double(slots::RaiseHandItemFactor);
    zoom_in_ = &Double(slots::LowerHandItemFactor);
    Double(slots::HandItemFactor, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.0; });
    view_field_ = &Double(slots::StartZoomRamp);
    Double(slots::ViewAngleBlendStep);
    stance_ = &Double(slots::ChangeStanceLevel);
    // The rate ramps jump straight to their targets.
    Double(slots::PadResponseCurveA, [](PPCContext& c, uint8_t* b) {
      CurrentPlayerRecord(b).pitch_rate = static_cast<float>(c.f1.f64);
    });
    Double(slots::PadResponseCurveB, [](PPCContext& c, uint8_t* b) {
      CurrentPlayerRecord(b).digital_pitch_rate = static_cast<float>(c.f1.f64);
    });
    Double(slots::PadResponseCurveD, [](PPCContext& c, uint8_t* b) {
      CurrentPlayerRecord(b).digital_turn_rate = static_cast<float>(c.f1.f64 * c.f2.f64);
    });
    Double(slots::PadResponseCurveC, [](PPCContext&, uint8_t*) {});
    Double(slots::ViewportFloat8, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
    Double(slots::SetCurrentPlayerWord4252);
    aim_a_ = &Double(slots::PadAimHelperA);
    aim_b_ = &Double(slots::PadAimHelperB);
    Double(slots::GetPrimaryOption13, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    cycle_a_ = &Double(slots::PadItemCycleA);
    cycle_b_ = &Double(slots::PadItemCycleB);
    cycle_c_ = &Double(slots::PadItemCycleC);
    cycle_d_ = &Double(slots::PadItemCycleD);
    item29_sound_ = &Double(slots::SetPlayerBitAndPlaySound);
    Double(slots::GetGameTypeIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::PlayerHasItem88Free, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    give_ammo_ = &Double(slots::GiveAmmoForItem);
    Double(slots::GetAmmoCountForItem, [](PPCContext& c, uint8_t*) { c.r3.u64 = 7; });
    Double(slots::GetHandLoadedRounds, [](PPCContext& c, uint8_t*) { c.r3.u64 = 3; });
    aim_matrix_ = &Double(slots::AltControlMountPoint);
  }

  PlayerRecord& player() { return View<PlayerRecord>(base(), kRecord); }
  void Frame(float look_x, float look_y, float move_x, float move_y, uint32_t buttons = 0) {
    const uint32_t previous = player().previous_buttons;
    ASSERT_FALSE(Call(slots::PadControl, {0, 0, buttons, previous}, {look_x, look_y, move_x, move_y}).stopped);
    player().previous_buttons = buttons;
  }

  uint32_t layout_ = 0, players_ = 1, inverted_ = 0, toggle_aim_ = 0, menu_open_ = 0, hand0_ = 0;
  std::map<uint32_t, uint32_t> item_flags_;
  CallRecorder *curve_a_, *curve_b_, *menu_step_, *hands_update_, *flags_b_;
  CallRecorder *zoom_out_, *zoom_in_, *view_field_, *stance_, *aim_a_, *aim_b_;
  CallRecorder *cycle_a_, *cycle_b_, *cycle_c_, *cycle_d_, *item29_sound_, *give_ammo_, *aim_matrix_;
};

TEST_F(PadControlLook, TheHookTurnsThePlayerAndTheGamesLookSeesNoStick) {
  player().yaw = 10;
  Frame(kFull, 0, 0, 0);
  EXPECT_FLOAT_EQ(player().yaw, 10 + 3.5000002f);
  EXPECT_EQ(player().turn_rate, 0.0f);  // the game's own look had no input
  Set("tb_pad_modern_look", "false");
  Frame(kFull, 0, 0, 0);
  EXPECT_NE(player().turn_rate, 0.0f);
}

TEST_F(PadControlLook, PitchInvertsExactlyWhenTheGamesOwnLookDoes) {
  for (uint32_t inverted : {0u, 1u}) {
    inverted_ = inverted;
    player().pitch = 0;
    Frame(0, kFull, 0, 0);
    const float expected = 3.5000002f * 0.7f;
    EXPECT_FLOAT_EQ(player().pitch, inverted ? -expected : expected) << inverted;
  }
}

TEST_F(PadControlLook, LayoutTwoLooksWithTheSwappedPair) {
  layout_ = 2;
  player().yaw = 0;
  Frame(0, 0, kFull, 0);  // the second pair is the look stick in layout 2
  EXPECT_FLOAT_EQ(player().yaw, 3.5000002f);
  layout_ = 1;  // the game's own look stays in layout 1
  player().yaw = 0;
  Frame(0, 0, kFull, 0);
  EXPECT_EQ(player().yaw, 0.0f);
}

}  // namespace
}  // namespace tb::test
