/*
 * Tests start from the guest memory and doubles that SetUp lays out, write items and hands through
 * the builders, run a slot, and read the outcome from the hand blocks or a recorder's calls.
 * Doubles that answer from a member, such as players_ or net_, read it at the moment of the call,
 * so a test may change it between two updates. double_paths_ and double_partners_ are read once,
 * in SetUp, and have to be set before it runs.
 */
#pragma once
// A stage for the hand tests: one current player with two idle hands, item
// records in a fixture region, the image constants the poses read, and
// recording doubles for sounds, network flags, key tables and the services
// of other areas.
#include <map>

#include "active_objects/active_objects.h"
#include "active_objects/held_item_models.h"
#include "active_objects/object_removal.h"
#include "core_random/core_random.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "game_items/items.h"
#include "game_main/game_main.h"
#include "game_menus/game_menus.h"
#include "players/item_lists.h"
#include "players/present_players.h"
#include "game_pads/pads.h"
#include "lobby_control/lobby_control.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_core.h"
#include "player_control/inventory.h"
#include "player_control/hand_selection.h"
#include "player_control/view_panes.h"
#include "player_hands/player_hands.h"
#include "player_hands/held_item_actions.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/player_items.h"
#include "support/guest_bench.h"
#include "support/hand_block_builder.h"
#include "support/player_record_builder.h"
#include "game_state.h"
#include "net_records/properties.h"
#include "stage_words/game_state_words.h"
#include "effects/object_placement.h"

namespace tb::test {

class HandsBench : public GuestBench {
 protected:
  static constexpr uint32_t kPlayer = 0x40A40000;
  static constexpr uint32_t kItems = 0x40A60000;
  static constexpr uint32_t kFrameStep = 0x82F1E710;
  static constexpr uint32_t kFrameStepFloat = 0x82F1E720;
  static constexpr uint32_t kGameClock = 0x82F1E718;
  static constexpr uint32_t kPauseWord = 0x82F1E70C;

  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kPlayer).Slot(0).Current();
    // The hands' model slots: ready and unlocked.
    for (uint32_t n = 0; n < 2; ++n) {
      WriteU32(kPlayer + 2312 + 4 * n, 1);
      WriteU32(kPlayer + 8400 + 4 * n, 0);
    }
    // The step is kept twice, as an integer and as a float. A test that writes only kFrameStep
    // leaves the float at 1.
    WriteU32(kFrameStep, 1);
    WriteF32(kFrameStepFloat, 1.0f);
    WriteF32(0x82000A80, 0.0f);
    WriteF32(0x82000AD8, 1.0f);
    WriteF32(0x82000A84, 0.5f);
    Item(0);  // the empty hand's record

    players_ = 1;
    Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
    Double(slots::ReadWord3063EC, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::IsNetworkGame, [this](PPCContext& c, uint8_t*) { c.r3.u64 = net_ ? 1 : 0; });
    Double(slots::NetMultiplayerFlagGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = net_ ? 1 : 0; });
    Double(slots::CurrentPlayerNetValue, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::FindNetPlayerStateForCurrentPlayer, [this](PPCContext& c, uint8_t*) { c.r3.u64 = net_state_; });
    property_set_ = &Double(slots::PropertySetBool);
    sound_ = &Double(slots::PlaySoundEffect, [](PPCContext& c, uint8_t* b) {
      // r5 is the address of the caller's voice word, or 0 when no handle is wanted. The handle is
      // made from the sound id and comes out nonzero, so the voice counts as taken: sound 246
      // gives 0x40A7F000 + 3936 = 0x40A7FF60.
      if (c.r5.u32 != 0) Store32(b, c.r5.u32, 0x40A7F000 + 16 * c.r4.u32);
      c.r3.u64 = 0;
    });
    sound_at_player_ = &Double(slots::PlaySoundAtCurrentPlayer);
    sound_state_ = &Double(slots::GetSoundState, [this](PPCContext& c, uint8_t*) {
      // One flag stands for the state of all sounds: with playing_ set, any nonzero handle is
      // reported as playing, and handle 0 as not.
      c.r3.u64 = c.r3.u32 != 0 && playing_ ? 1 : 0;
    });
    stop_ = &Double(slots::StopSound);
    rumble_ = &Double(slots::PadRumble);
    Double(slots::UserIndexForPlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::GetCurrentPlayerIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    random_ = &Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) {
      // The call under way is already in the count, hence the minus one. With randoms_ = {3, 0}
      // the draws are 3, 0 and then 0 for the rest; clearing random_->calls starts again at the
      // first entry.
      const size_t n = random_->count() - 1;
      c.r3.u64 = n < randoms_.size() ? randoms_[n] : 0;
    });
    if (double_paths_)
      path_ = &Double(slots::EvaluateHandPath, [this](PPCContext& c, uint8_t*) {
        // r3 is the key table's address and f1 the time. The answer is 1 strictly before the end:
        // with an end of 4.0, time 3.5 gives 1 and 4.0 gives 0. A table missing from table_end_
        // ends at 10.0.
        const auto end = table_end_.find(c.r3.u32);
        const double limit = end == table_end_.end() ? 10.0 : end->second;
        c.r3.u64 = c.f1.f64 < limit ? 1 : 0;
      });
    // With the flag off the real reload, item cycle and pair rule run, and reload_, cycle_ and
    // pair_ stay null, so such a test must not read them.
    if (double_partners_) {
      reload_ = &Double(slots::HandReload);
      cycle_ = &Double(slots::PadItemCycleD);
      pair_ = &Double(slots::InventoryPairStep, [this](PPCContext& c, uint8_t*) { c.r3.u64 = pairs_ok_ ? 1 : 0; });
    }
    Double(slots::InventoryHasItemC, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    release_body_ = &Double(slots::RemoveHeldItemObject);
    spawn_body_ = &Double(slots::SpawnHeldItemObject);
    release_hand_ = &Double(slots::ReleaseHandObject);
    Double(slots::SyncItemListSelection);
    remove_ = &Double(slots::RemoveObjectPlain);
    pair_time_ = &Double(slots::RecordHeldPairTime);
    Double(slots::GetPlayerBodyObject, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x40A70000; });
    // r4 is where the sample goes. HandsUpdate passes the selection's own colour word after a snap
    // and another address when it blends, so finding this value in the colour word proves the snap
    // path.
    light_ = &Double(slots::PositionLightColour, [](PPCContext& c, uint8_t* b) { Store32(b, c.r4.u32, 0x80808080); });
    blend_ = &Double(slots::BlendColourTowards);
    model_ = &Double(slots::HandLoadItemModel);
    action46_ = &Double(slots::HeldItemAction46);
    action44_ = &Double(slots::HeldItemAction44);
    nearby_ = &Double(slots::NearbyObjectCheck, [this](PPCContext& c, uint8_t*) { c.r3.u64 = nearby_object_; });
    tint_ = &Double(slots::SetViewTint);
    tint_fade_ = &Double(slots::StartViewTintFade);
  }

  HeldItemWriter Item(int32_t code) { return HeldItemWriter(base(), kItems, code); }
  HandBlockBuilder HandOf(uint32_t n) { return HandBlockBuilder(base(), kPlayer, n); }
  // Puts a hand in a state so that the next update is the state's first
  // (its counters reach 0 then), as when an earlier block entered it.
  void Entering(uint32_t n, int32_t state) {
    // The update adds the frame step to one counter and 1 to the other: with a step of 5 they
    // start at -5 and -1 and both reach 0. The step is read here, so write kFrameStep first.
    HandOf(n).State(state, -static_cast<int32_t>(ReadU32(kFrameStep)), -1);
  }
  hands::HandBlock& H(uint32_t n) { return hands::Hand(base(), kPlayer, n); }
  hands::HandSelection& Sel() { return hands::Selection(base(), kPlayer); }
  // Read signed, since a test may set a pool below zero. Both hands draw on the same pools.
  int32_t Pool(int32_t type) { return static_cast<int32_t>(ReadU32(kPlayer + 4580 + 4 * type)); }
  void SetPool(int32_t type, int32_t n) { WriteU32(kPlayer + 4580 + 4 * type, static_cast<uint32_t>(n)); }
  int32_t PlayerS32(uint32_t offset) { return static_cast<int32_t>(ReadU32(kPlayer + offset)); }

  // One held-item update of a hand.
  void Update(uint32_t hand, uint32_t fire) { ASSERT_FALSE(Call(slots::HeldItemUpdate, {hand, fire}).stopped); }
  // Sound ids started by PlaySoundEffect, in order.
  std::vector<uint32_t> Sounds() const {
    std::vector<uint32_t> ids;
    for (const auto& c : sound_->calls) ids.push_back(static_cast<uint32_t>(c.r[1]));
    return ids;
  }

  bool double_paths_ = true;     // key tables: a double with an end time per table
  bool double_partners_ = true;  // the reload, item cycle and pair rule
  uint32_t players_ = 1;
  bool net_ = false;
  // 0 means the current player has no network state; HandsUpdate then publishes no trigger, even
  // in a network game.
  uint32_t net_state_ = 0;
  bool playing_ = false;
  bool pairs_ok_ = true;
  uint32_t nearby_object_ = 0;
  std::vector<uint32_t> randoms_;
  std::map<uint32_t, double> table_end_;
  CallRecorder* property_set_ = nullptr;
  CallRecorder* sound_ = nullptr;
  CallRecorder* sound_at_player_ = nullptr;
  CallRecorder* sound_state_ = nullptr;
  CallRecorder* stop_ = nullptr;
  CallRecorder* rumble_ = nullptr;
  CallRecorder* random_ = nullptr;
  CallRecorder* path_ = nullptr;
  CallRecorder* reload_ = nullptr;
  CallRecorder* cycle_ = nullptr;
  CallRecorder* pair_ = nullptr;
  CallRecorder* release_body_ = nullptr;
  CallRecorder* spawn_body_ = nullptr;
  CallRecorder* release_hand_ = nullptr;
  CallRecorder* remove_ = nullptr;
  CallRecorder* pair_time_ = nullptr;
  CallRecorder* light_ = nullptr;
  CallRecorder* blend_ = nullptr;
  CallRecorder* model_ = nullptr;
  CallRecorder* action46_ = nullptr;
  CallRecorder* action44_ = nullptr;
  CallRecorder* nearby_ = nullptr;
  CallRecorder* tint_ = nullptr;
  CallRecorder* tint_fade_ = nullptr;
};

}  // namespace tb::test
