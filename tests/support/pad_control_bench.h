/*
 * Wraps a guest bench so that a test can run the step one frame at a time in known surroundings.
 * SetUp lays the player record, the inventory pool and the image values in guest memory, then puts
 * doubles in the callees' slots. Doubles that capture this read the fields when called, so a test
 * may change them between frames. Frame calls the step and carries the buttons forward; results
 * are read from player() and the recorders.
 */
#pragma once
// The pad control step's bench, shared by the game's tests of the step and
// the port's tests of its look hooks: the current player with an empty
// four-entry inventory, the image values of pad_control_image.h, and the
// step's callees stood in. The option bits, layout, player count, pause word
// and first hand answer from the fields below; the rate ramps jump straight
// to their targets; the calls tests check are recorded.
#include <map>

#include "game_items/hands.h"
#include "game_items/items.h"
#include "game_state.h"
#include "player_control/hand_selection.h"
#include "player_control/inventory.h"
#include "player_control/inventory_sets.h"
#include "player_control/match_state_words.h"
#include "player_control/pad_control.h"
#include "player_control/pad_response.h"
#include "player_control/player_angles.h"
#include "player_control/player_control.h"
#include "player_control/player_moves.h"
#include "player_control/scene_steps.h"
#include "player_control/value_slots.h"
#include "player_hands/player_hands.h"
#include "player_support/player_support.h"
#include "players/item_tables.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "render_front/render_front.h"
#include "render_text/timed_overlay.h"
#include "support/guest_bench.h"
#include "support/pad_control_image.h"
#include "support/player_record_builder.h"

namespace tb::test {

template <typename Bench>
class PadControlBench : public Bench {
 protected:
  static constexpr uint32_t kRecord = 0x40100000;
  static constexpr uint32_t kPool = 0x40110000;

  void SetUp() override {
    // A fixture that overrides SetUp must call this one, as this one calls the bench's: the
    // recorder pointers are unset until it has run.
    Bench::SetUp();
    PlayerRecordBuilder(this->base(), kRecord).Slot(0).Current().Position(1, 2, 3);
    player().inventory_pool = kPool;
    player().inventory_count = 4;
    // Entries are 20 bytes apart, here at pool offsets 0, 20, 40 and 60; only the first word of
    // each is written.
    for (uint32_t i = 0; i < 4; ++i) this->WriteU32(kPool + 20 * i, static_cast<uint32_t>(kInventoryFree));
    WritePadControlImage(this->base());

    // Calling through d makes Double a dependent name; an unqualified call would not be looked up
    // in the template's base.
    auto& d = *this;
    // Doubles answer as guest functions do, integers in r3 and floats in f1; writing all 64 bits
    // leaves nothing stale in the upper half.
    d.Double(slots::GetCurrentPlayerIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    d.Double(slots::GetPlayerOptionBit3, [this](PPCContext& c, uint8_t*) { c.r3.u64 = inverted_; });
    d.Double(slots::GetPlayerOptionBit5, [this](PPCContext& c, uint8_t*) { c.r3.u64 = toggle_aim_; });
    d.Double(slots::GetCurrentPlayerControlLayout, [this](PPCContext& c, uint8_t*) { c.r3.u64 = layout_; });
    d.Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
    d.Double(slots::PauseWord, [this](PPCContext& c, uint8_t*) { c.r3.u64 = menu_open_; });
    d.Double(slots::CheckPlayerWord8260, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    d.Double(slots::TimedOverlayActive, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    // The address is kept, so the recorder must stay where it is while later Double calls add
    // more.
    curve_a_ = &d.Double(slots::StickSquareBlend);
    curve_b_ = &d.Double(slots::StickToSquare);
    menu_step_ = &d.Double(slots::MenuStateStep);
    // r3 is both argument and result, so it is tested before being overwritten; hands other than 0
    // answer 0.
    d.Double(slots::PlayerHandWord, [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0 ? hand0_ : 0; });
    d.Double(slots::ItemHasFlag, [this](PPCContext& c, uint8_t*) {
      // One shared bit is enough: flags 6 answer 1 to mask 4 and 0 to mask 1. An item missing from
      // the map is added with no flags.
      c.r3.u64 = (item_flags_[c.r3.u32] & c.r4.u32) != 0 ? 1 : 0;
    });
    hands_update_ = &d.Double(slots::HandsUpdate);
    d.Double(slots::PlayerHandByte, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    flags_b_ = &d.Double(slots::ChangeCurrentPlayerFlagsB);
    zoom_out_ = &d.Double(slots::RaiseHandItemFactor);
    zoom_in_ = &d.Double(slots::LowerHandItemFactor);
    d.Double(slots::HandItemFactor, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.0; });
    view_field_ = &d.Double(slots::StartZoomRamp);
    d.Double(slots::ViewAngleBlendStep);
    stance_ = &d.Double(slots::ChangeStanceLevel);
    d.Double(slots::PadResponseCurveA, [](PPCContext& c, uint8_t* b) {
      CurrentPlayerRecord(b).pitch_rate = static_cast<float>(c.f1.f64);
    });
    d.Double(slots::PadResponseCurveB, [](PPCContext& c, uint8_t* b) {
      CurrentPlayerRecord(b).digital_pitch_rate = static_cast<float>(c.f1.f64);
    });
    d.Double(slots::PadResponseCurveD, [](PPCContext& c, uint8_t* b) {
      CurrentPlayerRecord(b).digital_turn_rate = static_cast<float>(c.f1.f64 * c.f2.f64);
    });
    // Unlike the other three curves this one writes no rate, so the record keeps what it had.
    d.Double(slots::PadResponseCurveC, [](PPCContext&, uint8_t*) {});
    d.Double(slots::ViewportFloat8, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
    d.Double(slots::SetCurrentPlayerWord4252);
    aim_a_ = &d.Double(slots::PadAimHelperA);
    aim_b_ = &d.Double(slots::PadAimHelperB);
    d.Double(slots::GetPrimaryOption13, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    cycle_a_ = &d.Double(slots::PadItemCycleA);
    cycle_b_ = &d.Double(slots::PadItemCycleB);
    cycle_c_ = &d.Double(slots::PadItemCycleC);
    cycle_d_ = &d.Double(slots::PadItemCycleD);
    item29_sound_ = &d.Double(slots::SetPlayerBitAndPlaySound);
    d.Double(slots::GetGameTypeIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    d.Double(slots::PlayerHasItem88Free, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    give_ammo_ = &d.Double(slots::GiveAmmoForItem);
    d.Double(slots::GetAmmoCountForItem, [](PPCContext& c, uint8_t*) { c.r3.u64 = 7; });
    d.Double(slots::GetHandLoadedRounds, [](PPCContext& c, uint8_t*) { c.r3.u64 = 3; });
    aim_matrix_ = &d.Double(slots::AltControlMountPoint);
  }

  PlayerRecord& player() { return View<PlayerRecord>(this->base(), kRecord); }

  // One game step: the caller keeps the previous buttons as the player
  // update does.
  void Frame(float look_x, float look_y, float move_x, float move_y, uint32_t buttons = 0) {
    // Read before the call and replaced after it, so a button held over two frames is new only in
    // the first: the step sees 0 then 0x10 as previous buttons.
    const uint32_t previous = player().previous_buttons;
    // A stopped call fails the test and returns from Frame at once, leaving previous_buttons as it
    // was; the calling test body goes on unless it checks for the failure.
    ASSERT_FALSE(this->Call(slots::PadControl, {0, 0, buttons, previous}, {look_x, look_y, move_x, move_y}).stopped);
    player().previous_buttons = buttons;
  }

  uint32_t layout_ = 0, players_ = 1, inverted_ = 0, toggle_aim_ = 0, menu_open_ = 0, hand0_ = 0;
  std::map<uint32_t, uint32_t> item_flags_;
  CallRecorder *curve_a_, *curve_b_, *menu_step_, *hands_update_, *flags_b_;
  CallRecorder *zoom_out_, *zoom_in_, *view_field_, *stance_, *aim_a_, *aim_b_;
  CallRecorder *cycle_a_, *cycle_b_, *cycle_c_, *cycle_d_, *item29_sound_, *give_ammo_, *aim_matrix_;
};

}  // namespace tb::test
