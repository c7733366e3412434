// A sound at the current player is placed at the player's body only in a
// split game with placed sounds; otherwise it plays as the game asked.
#include "core_view/view.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "render_models/render_models.h"
#include "support/guest_bench.h"

namespace tb::test {
namespace {

class SoundAtPlayer : public GuestBench {
 protected:
  static constexpr uint32_t kPlayer = 0x40100000, kSecond = 0x40110000, kBody = 0x40120000;
  void SetUp() override {
    GuestBench::SetUp();
    plays_ = &Double(slots::PlaySoundEffect, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x40200000; });
    places_ = &Double(slots::SetSoundPosition);
    Double(slots::ReadFrontEndWord424, [this](PPCContext& c, uint8_t*) { c.r3.u64 = mode_; });
    WriteU32(kPlayerRecords, kPlayer);
    WriteU32(kPlayerRecords + 4, kSecond);
    WriteU32(kCurrentPlayerWord, kPlayer);
    WriteU32(kPlayer + 2308, 0x00A00000);  // the second view
    WriteU32(kPlayer + 428, kBody);
  }
  CallRecorder* plays_ = nullptr;
  CallRecorder* places_ = nullptr;
  uint32_t mode_ = 3;
};

TEST_F(SoundAtPlayer, PlacedInASplitGameAndPlainOtherwise) {
  WriteU32(0x824203AC, 1);
  auto r = Call(slots::PlaySoundAtCurrentPlayer, {0x83064000, 68, 0, 0x83064100, 0x820036A8, 5217});
  EXPECT_EQ(ReadU32(0x824203AC), 0u) << "the hit sound's flag is cleared";
  EXPECT_EQ(plays_->last().r[1], 68u) << "the game's own arguments";
  ASSERT_EQ(places_->count(), 1u);
  EXPECT_EQ(places_->last().r[1], kBody + 12);
  EXPECT_EQ(r.u32(), 0x40200000u);
  struct Case {
    const char* what;
    uint32_t mode, second, corner;
  } cases[] = {{"sounds not placed", 2, kSecond, 0x00A00000}, {"one player", 3, 0, 0x00A00000},
               {"the first view", 3, kSecond, 0}};
  for (const auto& c : cases) {
    mode_ = c.mode;
    WriteU32(kPlayerRecords + 4, c.second);
    WriteU32(kPlayer + 2308, c.corner);
    r = Call(slots::PlaySoundAtCurrentPlayer, {0x83064000, 68, 0, 0x83064100, 0x820036A8, 5217});
    EXPECT_EQ(places_->count(), 1u) << c.what;
    EXPECT_EQ(r.u32(), 0x40200000u) << c.what;
  }
  EXPECT_EQ(Call(slots::HitSoundOverrideActive).u32(), 0u);
  WriteU32(0x824203AC, 1);
  EXPECT_EQ(Call(slots::HitSoundOverrideActive).u32(), 1u);
}

}  // namespace
}  // namespace tb::test
