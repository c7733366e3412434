// The radar of a player's view: when it shows, where its centre lies, the
// markers by bearing and distance (inside or clamped to the edge) and the
// colours by game type and team.
#include <cmath>
#include <vector>

#include "world_records/world_records.h"
#include "player_control/menu_text_draws.h"
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_menus/game_menus.h"
#include "players/modifier_records.h"
#include "players/present_players.h"
#include "players/player_record.h"
#include "render_immediate/render_immediate.h"
#include "support/guest_bench.h"
#include "image_constants.h"
#include "player_control/player_control.h"

namespace tb::test {
namespace {

constexpr uint32_t kRecords = 0x3C100000, kBodies = 0x3C200000;
constexpr uint32_t kTexture = 0x3C300000;

class PlayerRadarTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(0x82003E98, 64.0f);  // picture size
    WriteF32(0x82003ECC, 48.0f);
    WriteF32(0x82000BF4, 2.0f);   // backing half size
    WriteF32(0x820037E4, 1.0f);   // bearing: angle x 1 + yaw, + 0, x 1
    WriteF32(0x82003788, 0.0f);
    WriteF32(0x8200369C, 1.0f);
    WriteF32(0x82003EC8, 0.5f);   // world to radar distance
    WriteF32(0x8200378C, 20.0f);  // radius
    for (uint32_t i = 0; i < 4; ++i) {
      WriteU32(kPlayerRecords + 4 * i, Record(i));
      WriteU32(Record(i) + offsetof(PlayerRecord, body_object), kBodies + 0x100 * i);
    }
    WriteU32(kCurrentPlayerWord, Record(0));
    Double(slots::GetGameTypeIndex, [this](PPCContext& c, uint8_t*) { c.r3.u64 = type; });
    Double(slots::GetCurrentPlayerIndex, [this](PPCContext& c, uint8_t*) { c.r3.u64 = me; });
    Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = count; });
    Double(slots::IsModifierActiveForCurrentPlayer,
           [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 23 ? no_radar : 0; });
    DoubleReturning(slots::ViewportAspectLeft, 200);
    DoubleReturning(slots::ViewportAspectWidth, 120);
    DoubleReturning(slots::ViewportOriginY, 0xFFF6);  // -10 as a 16-bit field
    DoubleReturning(slots::PickAlternateOrDefault, kTexture);
    // The bearing is the angle of (dx, dz) from +z, in the units the factors take.
    Double(slots::AngleOfVector2, [](PPCContext& c, uint8_t*) { c.f1.f64 = std::atan2(c.f1.f64, c.f2.f64); });
    // The real icon quad: the core gets its texture and the five words.
    core = &Double(slots::DrawTexturedQuadCore, [this](PPCContext& c, uint8_t* b) {
      words.clear();
      for (unsigned i = 0; i < 5; ++i) words.push_back(StackArgument(b, c, 14 + i));
    });
    bars = &Double(slots::DrawSelectionBar);
    boxes = &Double(slots::DrawBox);
  }
  static uint32_t Record(uint32_t i) { return kRecords + 0x4000 * i; }
  void Place(uint32_t i, float x, float z) {
    WriteF32(kBodies + 0x100 * i + 12, x);
    WriteF32(kBodies + 0x100 * i + 20, z);
  }
  // Corner of a drawn box (left, top) with its colour.
  struct Box {
    float x, y;
    uint32_t colour;
    bool operator==(const Box&) const = default;
  };
  Box BoxAt(size_t k) const {
    const auto& b = boxes->calls[k];
    return {static_cast<float>(b.f[0]), static_cast<float>(b.f[1]), static_cast<uint32_t>(b.r[0])};
  }

  uint32_t type = 0, me = 0, count = 2, no_radar = 0;
  CallRecorder *core = nullptr, *bars = nullptr, *boxes = nullptr;
  std::vector<uint32_t> words;
};

TEST_F(PlayerRadarTest, NothingForOnePlayerThePausedOrDeadOrTheModifier) {
  struct Case {
    uint32_t count, no_radar, offset, value;
  };
  for (const Case& c : {Case{1, 0, 0, 0}, Case{2, 1, 0, 0}, Case{2, 0, offsetof(PlayerRecord, pause_word), 1},
                        Case{2, 0, offsetof(PlayerRecord, death_state), 2}}) {
    count = c.count;
    no_radar = c.no_radar;
    if (c.offset != 0) WriteU32(Record(0) + c.offset, c.value);
    Call(slots::DrawPlayerOverlayIcons);
    EXPECT_EQ(core->count() + bars->count() + boxes->count(), 0u) << c.count << " " << c.offset;
    if (c.offset != 0) WriteU32(Record(0) + c.offset, 0);
  }
}

TEST_F(PlayerRadarTest, PictureOwnMarkerAndAnOtherPlayerInside) {
  Place(0, 5, 5);
  Place(1, 5, 25);  // straight ahead, 20 away: 10 on the radar
  Call(slots::DrawPlayerOverlayIcons);
  // Centre 200 - 16 + 120 - 30, -10 + 36.
  ASSERT_EQ(core->count(), 1u);
  EXPECT_EQ(core->last().r[0], kTexture);
  EXPECT_EQ(words, (std::vector<uint32_t>{0, 0, 1, 2, 0}));
  ASSERT_EQ(bars->count(), 2u);
  EXPECT_EQ(std::vector<uint64_t>(bars->calls[0].r, bars->calls[0].r + 5),
            (std::vector<uint64_t>{272, 24, 276, 28, 0x40}));
  EXPECT_EQ(std::vector<uint64_t>(bars->calls[1].r, bars->calls[1].r + 5),
            (std::vector<uint64_t>{273, 25, 275, 27, 0xFFFFFFA0}));
  ASSERT_EQ(boxes->count(), 2u);
  EXPECT_EQ(BoxAt(0), (Box{272.0f, 34.0f, 0x40}));
  EXPECT_EQ(BoxAt(1), (Box{273.0f, 35.0f, 0xFFFF00A0}));
  EXPECT_EQ(boxes->last().r[5], 0u);  // r8, r9: no matrices
  EXPECT_EQ(boxes->last().r[6], 0u);
}

TEST_F(PlayerRadarTest, AtTheRadiusTheMarkerSitsOnTheEdge) {
  struct Case {
    float z;  // 2 world units per radar unit, radius 20
    float y;  // the marker's centre
    uint32_t colour;
  };
  for (const Case& c : {Case{39.5f, 45.75f, 0xFFFF00A0}, Case{40.0f, 46.0f, 0xFFFF0060},
                        Case{400.0f, 46.0f, 0xFFFF0060}}) {
    Place(1, 0, c.z);
    const size_t before = boxes->count();
    Call(slots::DrawPlayerOverlayIcons);
    ASSERT_EQ(boxes->count(), before + 2);
    EXPECT_EQ(BoxAt(before + 1), (Box{273.0f, c.y - 1, c.colour})) << c.z;
  }
}

TEST_F(PlayerRadarTest, TeamsColourByStatisticsAndThreePlayersShiftTheEvenViews) {
  type = 2;
  count = 3;
  WriteU8(kPlayerStatsRecords + 112 * 2 + 105, 1);
  Place(1, 0, 10);
  Place(2, 0, 10);
  WriteU32(Record(1) + offsetof(PlayerRecord, death_state), 1);  // no marker
  Call(slots::DrawPlayerOverlayIcons);
  EXPECT_EQ(bars->calls[1].r[0], 273u + 15);
  EXPECT_EQ(bars->calls[1].r[4], 0xFF7777FFu);
  ASSERT_EQ(boxes->count(), 2u);
  EXPECT_EQ(BoxAt(1).colour, 0x2828FFFFu);

  me = 1;
  WriteU32(kCurrentPlayerWord, Record(1));
  WriteU32(Record(1) + offsetof(PlayerRecord, death_state), 0);
  Call(slots::DrawPlayerOverlayIcons);
  EXPECT_EQ(bars->calls[3].r[0], 273u);  // odd views keep the centre
}

}  // namespace
}  // namespace tb::test
