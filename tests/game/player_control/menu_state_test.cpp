/*
 * Steps the in-game menu's state machine and checks which state follows, which counters are
 * cleared and what is built on opening. The state lives in the player record; the step takes one
 * argument that steers the transition and a second that is passed on as the page. Page reset, zoom
 * and mesh building are doubled, so the tests compare recorded arguments instead of drawn output.
 */
#include "game_items/items.h"
#include "game_menus/game_menus.h"
#include "player_control/pad_control.h"
#include "player_control/player_life.h"
#include "player_support/player_support.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "player_control/player_control.h"
#include "player_control/pad_response.h"
#include "image_constants.h"

namespace tb::test {
namespace {

using namespace life;

constexpr uint32_t kMenuPlayer = 0x40440000;

class MenuStateBench : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kMenuPlayer).Slot(0).Current().Health(0.75f, 0.25f);
    // These three act as the factor and the upper limit of the menu level and as the zoom target.
    WriteF32(kConst3254, 2.0f);
    WriteF32(kConst3C10, 5.0f);
    WriteF32(kConst3688, 40.0f);
    reset_ = &Double(slots::OpenInGameMenu);
    zoom_ = &Double(slots::StartZoomRamp);
    arcs_ = &Double(slots::BuildMenuBarMesh);
    // Returns the address behind four vertices of 28 bytes, 112 in all, because the caller uses
    // the result as the start of the next quad.
    quads_ = &Double(slots::BuildMenuQuad, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 + 4 * 28; });
    Double(slots::HandModelReady, [this](PPCContext& c, uint8_t*) { c.r3.u64 = ready_[c.r3.u32 & 1]; });
  }
  PlayerRecord& P() { return View<PlayerRecord>(base(), kMenuPlayer); }
  void Step(uint32_t a, uint32_t b = 0) { Call(slots::MenuStateStep, {a, b}); }

  CallRecorder *reset_, *zoom_, *arcs_, *quads_;
  uint32_t ready_[2] = {1, 1};
};

TEST_F(MenuStateBench, TransitionsFollowTheTable) {
  struct Case {
    int32_t from;
    uint32_t a;
    int32_t to;
    bool resets_page;
  };
  const Case cases[] = {
      {1, 1, 9, false},  {2, 0, 10, false}, {3, 1, 7, false},  {4, 0, 6, false},  {5, 1, 12, false},
      {6, 0, 4, true},   {7, 0, 3, true},   {8, 0, 11, true},  {9, 0, 1, false},  {10, 0, 1, false},
      {11, 1, 8, false}, {6, 1, 6, false},  {9, 1, 9, false},  {10, 1, 10, false}, {12, 0, 12, false},
      {14, 0, 14, false}, {-1, 0, -1, false}, {0, 1, 0, false},
  };
  for (const Case& k : cases) {
    P().menu_state = k.from;
    // Nonzero leftovers, so that a cleared field can be told from an untouched one. Both counters
    // are cleared when the state changes, the pad toggle on leaving state 5.
    P().menu_calls = 7;
    P().menu_ticks = 8;
    P().menu_pad_toggle = 9;
    const size_t resets = reset_->count();
    Step(k.a, 3);
    EXPECT_EQ(P().menu_state, k.to) << k.from << " a=" << k.a;
    const bool moved = k.to != k.from;
    EXPECT_EQ(P().menu_calls, moved ? 0 : 7) << k.from;
    EXPECT_EQ(P().menu_ticks, moved ? 0 : 8) << k.from;
    EXPECT_EQ(P().menu_pad_toggle, k.from == 5 ? 0u : 9u) << k.from;
    EXPECT_EQ(reset_->count() - resets, k.resets_page ? 1u : 0u) << k.from;
    if (k.resets_page) {
      EXPECT_EQ(reset_->last().r[0], 3u);
    }
  }
  EXPECT_EQ(arcs_->count(), 0u);  // no opening among them

  // Leaving state 13 closes the menu without clearing the counters, which still hold 7 and 8 from
  // the last case above.
  P().menu_state = 13;
  Step(1);
  EXPECT_EQ(P().menu_state, 0);
  EXPECT_EQ(P().menu_calls, 7);
  EXPECT_EQ(P().menu_ticks, 8);
}

TEST_F(MenuStateBench, OpeningBuildsTheGaugesAndBars) {
  P().pitch = 12.0f;
  P().tilt_time = 3.0f;
  P().tilt_state = 2;
  WriteF32(kMenuLevel, 1.5f);
  // From state 0 an argument of 0 opens the menu, while 1 leaves it closed.
  Step(0, 1);
  EXPECT_EQ(P().menu_state, 1);
  EXPECT_FLOAT_EQ(P().menu_saved_pitch, 12.0f);
  EXPECT_FLOAT_EQ(P().tilt_time, 0.0f);
  EXPECT_EQ(P().tilt_state, 0u);
  // 1.5 * 2 = 3, still under the limit of 5.
  EXPECT_FLOAT_EQ(ReadF32(kMenuLevel), 3.0f);
  EXPECT_DOUBLE_EQ(zoom_->last().f[0], 40.0);
  ASSERT_EQ(arcs_->count(), 2u);
  EXPECT_EQ(arcs_->calls[0].r[0], kMenuPlayer + 5000);
  // The first gauge takes the second health value and the other gauge the first.
  EXPECT_DOUBLE_EQ(arcs_->calls[0].f[0], 0.25);
  EXPECT_EQ(arcs_->calls[1].r[0], kMenuPlayer + 6288);
  EXPECT_EQ(static_cast<int32_t>(arcs_->calls[1].r[2]), -1);
  EXPECT_DOUBLE_EQ(arcs_->calls[1].f[0], 0.75);
  EXPECT_EQ(reset_->last().r[0], 1u);
  ASSERT_EQ(quads_->count(), 6u);
  for (uint32_t k = 0; k < 5; ++k) {
    const RecordedCall& q = quads_->calls[k];
    EXPECT_EQ(q.r[0], kMenuPlayer + 7576 + 112 * k);  // each bar continues where the last stopped
    EXPECT_EQ(static_cast<int32_t>(q.r[1]), -299 + 125 * static_cast<int32_t>(k));
    EXPECT_EQ((std::array<uint64_t, 3>{q.r[2], q.r[3], q.r[4]}), (std::array<uint64_t, 3>{310, 100, 20}));
  }
  const RecordedCall& wide = quads_->calls[5];
  // Five bars of 112 bytes end at 7576 + 560 = 8136, where the wide bar begins.
  EXPECT_EQ(wide.r[0], kMenuPlayer + 8136);
  EXPECT_EQ(static_cast<int32_t>(wide.r[1]), -460);
  EXPECT_EQ((std::array<uint64_t, 3>{wide.r[2], wide.r[3], wide.r[4]}), (std::array<uint64_t, 3>{0, 920, 20}));

  // The level is limited on every opening.
  P().menu_state = 0;
  // The level is doubled again, 3 to 6, and cut to 5.
  Step(0);
  EXPECT_FLOAT_EQ(ReadF32(kMenuLevel), 5.0f);
}

TEST_F(MenuStateBench, OpeningWithBusyOrChangingHandsOpensInTheClosingState) {
  struct Case {
    uint32_t ready1, ready0;
    int32_t hand1_state;
    int32_t opened;
  };
  // States 0, 4 and 9 of hand 1 let the menu open normally; 5 and 8 lead to state 13, as does
  // either hand not being ready.
  const Case cases[] = {{1, 1, 0, 1}, {1, 1, 4, 1}, {1, 1, 9, 1}, {1, 1, 5, 13},
                        {1, 1, 8, 13}, {0, 1, 0, 13}, {1, 0, 0, 13}};
  for (const Case& k : cases) {
    ready_[1] = k.ready1;
    ready_[0] = k.ready0;
    WriteU32(kMenuPlayer + 3316, static_cast<uint32_t>(k.hand1_state));  // hand 1's running state
    // The case before left 1 or 13 here, and opening starts from 0.
    P().menu_state = 0;
    Step(0);
    EXPECT_EQ(P().menu_state, k.opened) << k.ready1 << k.ready0 << " " << k.hand1_state;
  }
}

}  // namespace
}  // namespace tb::test
