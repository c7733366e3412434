/*
 * Runs slots::PlayerViewFrame against a player record built in emulated memory and checks which
 * steps it draws, in what order, and how a death moves from the overlay to the fade and then to a
 * replay or a respawn. The fixture swaps the drawing steps for doubles that log their names, and
 * the game queries for doubles that answer from fixture members. A test sets those members and
 * record fields, calls Frame(), then reads the log, the call recorders and the record. The record
 * and the recorders carry over from one Frame() to the next within a test, so later expectations
 * build on earlier frames.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "active_objects/active_objects.h"
#include "character_models/character_models.h"
#include "core_view/view.h"
#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/model_display.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "game_menus/game_menus.h"
#include "players/present_players.h"
#include "game_pads/pads.h"
#include "game_pads/pad_queries.h"
#include "net_replication/net_replication.h"
#include "net_transport/net_transport.h"
#include "net_transport/net_objects.h"
#include "player_control/pad_control.h"
#include "player_control/player_view.h"
#include "player_support/player_support.h"
#include "render_device/render_device.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/objectives.h"
#include "support/d3d_fixture.h"
#include "support/player_record_builder.h"
#include "game_state.h"
#include "image_constants.h"
#include "player_control/player_control.h"
#include "player_control/clear_point.h"
#include "player_control/player_angles.h"
#include "player_control/player_hud.h"
#include "player_control/text_panel.h"
#include "player_control/view_overlays.h"
#include "player_control/view_panes.h"
#include "player_control/view_steps.h"

namespace tb::test {
namespace {

// These are addresses in the emulated memory, not host pointers, so they are reached through the
// bench's read and write helpers or View.
constexpr uint32_t kRecord = 0x40100000;
constexpr uint32_t kBody = 0x40104000;
constexpr uint32_t kCharacter = 0x40105000;
constexpr uint32_t kNetState = 0x40108000;

class ViewFrameTest : public D3DBench {
 protected:
  void SetUp() override {
    D3DBench::SetUp();
    WriteU32(kRenderDeviceWord, CreateDevice());
    PlayerRecordBuilder(base(), kRecord).Slot(0).Current().Position(1, 2, 3, 0x7000).Body(kBody);
    WriteU32(kBody + 8, kCharacter);
    // The death test finds these values again in its results: 30 as the fade duration, 0.6 as the
    // tint alpha and 12 as the argument of StartPlayerBodyFade.
    WriteF32(kViewZero, 0.0f);
    WriteF32(kViewUnit, 1.0f);
    WriteF32(kConst4184, 30.0f);
    WriteF32(kDeathTintAlpha, 0.6f);
    WriteF32(kIntroTextTimeA, 12.0f);
    // A frame worth three ticks makes the health countdown go 5, 2, 0 rather than down by one.
    WriteU32(kFrameStep, 3);
    for (auto* slot : SlotList{&slots::PlayerMessageDraw, &slots::ViewFrameMessagePanel,
                       &slots::DrawAimVignette, &slots::DrawAimPointSprite, &slots::PlayerHudDraw, &slots::StageTimerDisplay,
                       &slots::DrawPlayerOverlayIcons, &slots::PlayerFrameOverlayStep, &slots::ViewFrameTextPanel,
                       &slots::DrawGaugeStrips, &slots::ObjectiveStatusText, &slots::ViewFrameRenderHelper,
                       &slots::ApplyImmediateRenderStates, &slots::UpdateViewEffect, &slots::DrawViewFadeQuad}) {
      // Captured by value below, because this string is gone by the time the double runs.
      const std::string name = slot->name();
      // Skipping the double leaves the real timer in place, so its name never shows up in the
      // order log.
      if (real_timer_ && slot == &slots::StageTimerDisplay) continue;
      Double(*slot, [this, name](PPCContext&, uint8_t*) { order_.push_back(name); });
    }
    // The query doubles read the fixture members at the moment of the call, so a test can change
    // an answer between two frames without installing a double again.
    Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
    Double(slots::PlayerMenuShowing, [this](PPCContext& c, uint8_t*) { c.r3.u64 = overlay_active_; });
    Double(slots::CurrentPlayerNetValue, [this](PPCContext& c, uint8_t*) { c.r3.u64 = local_; });
    Double(slots::GetCurrentPlayerIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    // With frame_ at its default of 20, equal to the end frame below, the death animation counts
    // as finished. A test that needs it still playing lowers frame_, for example to 5.
    Double(slots::AnimCurrentFrame, [this](PPCContext& c, uint8_t*) { c.f1.f64 = frame_; });
    Double(slots::AnimEndFrame, [](PPCContext& c, uint8_t*) { c.f1.f64 = 20.0; });
    death_step_ = &Double(slots::StepBloodOverlay, [this](PPCContext& c, uint8_t*) { c.r3.u64 = sequence_done_; });
    death_apply_ = &Double(slots::DrawBloodOverlay);
    music_state_ = &Double(slots::SetMusicState);
    music_cue_ = &Double(slots::PlayMusicCue);
    Double(slots::HitSoundOverrideActive, [this](PPCContext& c, uint8_t*) { c.r3.u64 = hook_sound_; });
    body_fade_ = &Double(slots::StartPlayerBodyFade);
    Double(slots::GetGameTypeIndex, [this](PPCContext& c, uint8_t*) { c.r3.u64 = game_type_; });
    Double(slots::IsNetworkGame, [this](PPCContext& c, uint8_t*) { c.r3.u64 = network_; });
    Double(slots::NetModeGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = network_; });
    Double(slots::UserIndexForPlayer, [this](PPCContext& c, uint8_t*) { c.r3.u64 = user_; });
    // Only the buttons the caller asks about come back: holding 0x4000 yields zero when the mask
    // in r4 lacks that bit.
    Double(slots::PadButtonsHeld, [this](PPCContext& c, uint8_t*) { c.r3.u64 = held_ & c.r4.u32; });
    Double(slots::FindNetPlayerStateForCurrentPlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = kNetState; });
    Double(slots::NetObjectIsLocal, [this](PPCContext& c, uint8_t*) { c.r3.u64 = owned_; });
    respawn_ = &Double(slots::PlayerRespawn);
  }
  // The reference points straight into emulated memory, so what a test writes is what the frame
  // reads, and the reverse.
  PlayerRecord& player() { return View<PlayerRecord>(base(), kRecord); }
  // Clears the name log first, so the result covers this one frame. The call recorders are not
  // cleared and keep counting across frames.
  std::vector<std::string> Frame() {
    order_.clear();
    Call(slots::PlayerViewFrame);
    return order_;
  }
  // Places the record at a chosen point of the death: (1, 0, 0) has just begun, (2, 1, 0) has
  // finished the overlay with no fade yet, and (2, 1, 1) has the fade started.
  void Dead(uint32_t state, uint32_t finished, uint32_t fading) {
    player().death_state = static_cast<int32_t>(state);
    player().death_view_finished = finished;
    player().death_fade_started = fading;
  }

  std::vector<std::string> order_;
  bool real_timer_ = false;  // the stage timer draws for real
  // The defaults describe one local player in a game without network, no menu showing and no
  // buttons held.
  uint32_t players_ = 1, overlay_active_ = 0, local_ = 1, sequence_done_ = 0, hook_sound_ = 0;
  uint32_t game_type_ = 0, network_ = 0, user_ = 0, held_ = 0, owned_ = 1;
  double frame_ = 20.0;
  CallRecorder *death_step_, *death_apply_, *music_state_, *music_cue_, *body_fade_, *respawn_;
};

// The run of overlays that the full frame draws without a break. ObjectiveStatusText comes before
// it and stays out of the list because it is missing from some frames.
const std::vector<std::string> kOverlays = {"PlayerMessageDraw",  "ViewFrameMessagePanel",
                                            "DrawAimVignette",    "DrawAimPointSprite", "PlayerHudDraw",
                                            "StageTimerDisplay"};

// The object overlay step of the frame is the stage timer's display.
class ViewFrameTimerTest : public ViewFrameTest {
 protected:
  // Set in the constructor because the test framework runs SetUp afterwards, and SetUp is where
  // the flag is read.
  ViewFrameTimerTest() { real_timer_ = true; }
};

TEST_F(ViewFrameTimerTest, TheReducedFrameDrawsTheStageTimer) {
  auto& numbers = Double(slots::HudNumberText);
  auto& separators = Double(slots::HudTextLine);
  // A viewport 240 high starting at 0 puts the digits at 240 - 23 = 217, the value checked in the
  // last line.
  Double(slots::ViewportExtentHeight, [](PPCContext& c, uint8_t*) { c.r3.u64 = 240; });
  Double(slots::ViewportOriginY, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  player().view_mode_word = 1;
  Frame();
  EXPECT_EQ(numbers.count(), 6u);  // minutes, seconds, hundredths, two digits each
  EXPECT_EQ(separators.count(), 2u);
  EXPECT_EQ(numbers.last().r[3], 240u - 23u);
}

TEST_F(ViewFrameTest, ReducedFrameDrawsFiveStepsAndNothingOfTheDeath) {
  player().view_mode_word = 1;
  // A death that has just begun is set up on purpose: the reduced frame must leave death_state at
  // 1, where a full frame would move it to 2.
  Dead(1, 0, 0);
  EXPECT_EQ(Frame(), (std::vector<std::string>{"PlayerMessageDraw", "ViewFrameMessagePanel", "StageTimerDisplay",
                                                "ViewFrameRenderHelper", "ViewFrameTextPanel"}));
  EXPECT_EQ(death_step_->count(), 0u);
  EXPECT_EQ(player().death_state, 1);
  EXPECT_TRUE(Calls("D3DDevice_SetRenderState_ZEnable").empty());
}

TEST_F(ViewFrameTest, FullFrameSwitchesDepthOffAndDrawsTheOverlaysInOrder) {
  player().pause_word = 1;
  std::vector<std::string> expected = {"ApplyImmediateRenderStates", "UpdateViewEffect", "DrawViewFadeQuad",
                                       "ObjectiveStatusText"};
  expected.insert(expected.end(), kOverlays.begin(), kOverlays.end());
  expected.push_back("DrawPlayerOverlayIcons");
  expected.push_back("ViewFrameRenderHelper");
  EXPECT_EQ(Frame(), expected);
  const auto z = Calls("D3DDevice_SetRenderState_ZEnable");
  ASSERT_EQ(z.size(), 1u);
  EXPECT_EQ(z[0].r[1], 0u);
  // The depth state is checked twice, as a recorded device call and as the value the device
  // structure holds afterwards.
  EXPECT_EQ(ReadU32(ReadU32(kRenderDeviceWord) + d3d::kDepthEnable), 0u);

  // Two players, a remote view: no objective lines, the other overlay step.
  player().pause_word = 0;
  players_ = 2;
  local_ = 0;
  const auto names = Frame();
  EXPECT_EQ(std::count(names.begin(), names.end(), "ObjectiveStatusText"), 0);
  // The last entry is ViewFrameRenderHelper, so the one before it is the overlay step, the place
  // DrawPlayerOverlayIcons held in the first frame.
  EXPECT_EQ(names[names.size() - 2], "PlayerFrameOverlayStep");
}

TEST_F(ViewFrameTest, HealthDisplayFollowsTheHitTimerOrTheOverlayCountdown) {
  auto drawn = [&] {
    const auto names = Frame();
    return std::count(names.begin(), names.end(), "DrawGaugeStrips");
  };
  player().hit_display_timer = 1.0f;
  EXPECT_EQ(drawn(), 1);
  player().menu_state = 5;  // the menu hides it unless the overlay asks
  player().health_display_ticks = 5;
  EXPECT_EQ(drawn(), 0);
  // A hidden display does not use up its countdown, so the ticks are still there when the overlay
  // asks for them.
  EXPECT_EQ(player().health_display_ticks, 5);
  overlay_active_ = 1;
  EXPECT_EQ(drawn(), 1);
  EXPECT_EQ(player().health_display_ticks, 2);
  // The countdown is 2 on entry, so the display is drawn once more. 2 - 3 would be negative, and
  // the stored value stops at 0.
  EXPECT_EQ(drawn(), 1);
  EXPECT_EQ(player().health_display_ticks, 0);
}

TEST_F(ViewFrameTest, OnePlayerDeathRunsTintSequenceFadeThenTheReplay) {
  // The replay entry that the finished fade asks for runs for real.
  Double(slots::PlayerAngleStep);
  Double(slots::ViewOrientStep);
  Double(slots::PlayerViewPositionStep);
  Double(slots::PlayerBodyModelStep);
  Double(slots::AnimCurrentAnimation);
  Double(slots::AnimMirrored);
  Double(slots::AnimStart);
  Double(slots::ModelSetRootPosition);
  Double(slots::ModelSetRootAngle);
  // Answers that a clear point was found. Its call count also shows whether the replay entry was
  // reached: 0 while the fade is pending, 1 once it is over.
  auto& collision = Double(slots::FindClearPointAround, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });

  Dead(1, 0, 0);
  Frame();
  EXPECT_EQ(player().death_state, 2);
  ASSERT_EQ(death_step_->count(), 1u);
  // Argument 0 restarts the overlay sequence and 1, in the next frame, advances it. The restarting
  // frame draws nothing.
  EXPECT_EQ(death_step_->last().r[0], 0u);
  EXPECT_EQ(music_state_->last().r[0], 0u);
  EXPECT_EQ(music_cue_->last().r[0], 0u);
  EXPECT_EQ(music_cue_->last().r[1], 27u);
  EXPECT_EQ(death_apply_->count(), 0u);

  Frame();  // the sequence runs and is applied
  EXPECT_EQ(death_step_->last().r[0], 1u);
  EXPECT_EQ(death_apply_->count(), 1u);
  sequence_done_ = 1;
  Frame();
  EXPECT_EQ(player().death_view_finished, 1u);
  EXPECT_EQ(death_apply_->count(), 2u);  // applied in the frame it finished too
  EXPECT_EQ(player().death_fade_started, 1u);  // the animation had already ended

  // While the death animation plays the red tint holds and no fade starts.
  Dead(2, 1, 0);
  // Frame 5 of 20 keeps the animation running, which holds back the fade although the overlay has
  // already finished.
  frame_ = 5.0;
  Frame();
  EXPECT_EQ(player().tint_colour[0], 150);
  EXPECT_FLOAT_EQ(player().tint_alpha, 0.6f);
  EXPECT_EQ(player().death_fade_started, 0u);
  frame_ = 20.0;
  Frame();
  const PlayerRecord& p = player();
  EXPECT_EQ(p.death_fade_started, 1u);
  // The fade starts from the held tint, red 150 at alpha 0.6, and ends at alpha 1, so the picture
  // does not jump when it begins.
  EXPECT_EQ(p.tint_fade_colour[0][0], 150);
  EXPECT_EQ(p.tint_fade_colour[0][1], 0);
  EXPECT_FLOAT_EQ(p.tint_fade_alpha[0], 0.6f);
  EXPECT_FLOAT_EQ(p.tint_fade_alpha[1], 1.0f);
  EXPECT_FLOAT_EQ(p.tint_fade_duration, 30.0f);
  EXPECT_DOUBLE_EQ(body_fade_->last().f[0], 12.0);
  EXPECT_EQ(collision.count(), 0u);

  held_ = kRespawnButtons;
  // A negative duration is how the record says that the fade has run out.
  player().tint_fade_duration = -1.0f;  // the fade is over
  Frame();
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kViewMode)), 5);
  EXPECT_EQ(collision.count(), 1u);
  EXPECT_FLOAT_EQ(player().tint_alpha, 1.0f);  // the replay fades in from black
  // With one player the buttons lead to the replay, view mode 5, and PlayerRespawn is not called.
  EXPECT_EQ(respawn_->count(), 0u);
}

// The red overlay itself over a death: restarted as the death begins, then
// one step and one draw a frame, each texture for two steps, until the step
// that reaches the last texture reports the end.
TEST_F(ViewFrameTest, RedOverlayShowsItsFortyFramesOverTheDeath) {
  // Replaces the stubs from SetUp with the real overlay functions, so the textures bound below
  // come from the actual stepping.
  Double(slots::StepBloodOverlay, [](PPCContext& c, uint8_t* b) { tb::StepBloodOverlay(c, b); });
  Double(slots::DrawBloodOverlay, [](PPCContext& c, uint8_t* b) { tb::DrawBloodOverlay(c, b); });
  Double(slots::PickAlternateOrDefault, [](PPCContext& c, uint8_t* b) { c.r3.u64 = rex::Load32(b, c.r3.u32); });
  std::vector<uint32_t> bound;
  Double(slots::BindSurfaceTexture, [&bound](PPCContext& c, uint8_t*) { bound.push_back(c.r4.u32); });
  // Table entries are 16 bytes apart with the texture in the first word. Numbering them from
  // 0x5000 lets a bound value tell which entry it came from.
  for (uint32_t i = 0; i < kBloodFrameCount; ++i) WriteU32(kBloodFrameTextures + 16 * i, 0x5000 + i);
  WriteU32(kOverlayPixelShaderWord, 0x6000);
  WriteF32(kOverlayRed, 0.7f);
  WriteF32(kOverlayAlpha, 0.4f);
  frame_ = 5.0;  // the death animation still plays

  Dead(1, 0, 0);
  Frame();
  EXPECT_TRUE(bound.empty());
  int frames = 0;
  // The limit of 200 ends the loop with a failed check, not a hang, if the sequence never reports
  // its end.
  while (player().death_view_finished == 0 && frames < 200) {
    Frame();
    ++frames;
  }
  // Forty textures at two steps each make 80 steps. The first is the restart, which draws nothing,
  // so 79 frames bind a texture.
  EXPECT_EQ(frames, 79);
  ASSERT_EQ(bound.size(), 79u);
  EXPECT_EQ(bound.front(), 0x5000u);  // step 2 still shows the first texture
  EXPECT_EQ(bound[1], 0x5001u);
  EXPECT_EQ(bound.back(), 0x5000u + kBloodFrameCount - 1);
  // The entry pointer stops on the last table entry and does not move past it.
  EXPECT_EQ(player().death_view_entry, kBloodFrameTextures + 16 * (kBloodFrameCount - 1));
  const uint32_t device = ReadU32(kRenderDeviceWord);
  EXPECT_FLOAT_EQ(ReadF32(device + 0x1780), 0.7f);
  EXPECT_FLOAT_EQ(ReadF32(device + 0x1780 + 12), 0.4f);
  EXPECT_NE(ReadU64(device + 8) & (1ull << 63), 0u);
  Frame();  // finished: no further step
  EXPECT_EQ(bound.size(), 79u);
}

TEST_F(ViewFrameTest, MultiplayerDeathChangesTheMusicUnlessTheHookChoseTheSound) {
  players_ = 2;
  Dead(1, 0, 0);
  Frame();
  EXPECT_EQ(music_state_->last().r[0], 6u);
  EXPECT_EQ(music_cue_->count(), 0u);
  hook_sound_ = 1;
  // The frame above consumed the first death, so it is set up again. The music count staying at 1
  // shows that the second death left the music alone.
  Dead(1, 0, 0);
  Frame();
  EXPECT_EQ(music_state_->count(), 1u);
}

// One row of inputs and the outcome expected: respawn means a direct PlayerRespawn call, request
// means the byte set in the net state. No row expects both.
struct RespawnCase {
  uint32_t game_type, lives_used, network, owned, user, held;
  bool respawn, request;
};

TEST_F(ViewFrameTest, MultiplayerRespawnByButtonLivesAndOwnership) {
  const RespawnCase cases[] = {
      {0, 0, 0, 1, 0, 0x1000, true, false},       // any one bit of the mask
      {0, 0, 0, 1, 0, 0x4000, false, false},      // not a respawn button
      {1, 1, 0, 1, 0, 0x8000, true, false},       // one life used still allows it
      {1, 2, 0, 1, 0, 0x8000, false, false},      // two used: stays dead
      {0, 0, 1, 1, 0, 0x2000, false, true},       // network: the request byte
      {0, 0, 1, 0, 0, 0x2000, false, false},      // a remote player's view
      {0, 0, 1, 1, 0xFFFFFFFF, 0x2000, false, false},  // no user index
  };
  players_ = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.game_type << "/" << c.lives_used << "/" << c.network << "/" << c.held);
    game_type_ = c.game_type;
    network_ = c.network;
    owned_ = c.owned;
    user_ = c.user;
    held_ = c.held;
    WriteU32(kPlayerStatsRecords + 36 + 4, 0);
    // The current player index is doubled as 1, so the lives go into the second stats record. The
    // first holds 0, so reading the wrong record would let the row with two lives used respawn.
    WriteU32(kPlayerStatsRecords + kPlayerStatsRecordSize + 36 + 4, c.lives_used);
    // Cleared for each row, since an earlier network row may have left the request set.
    WriteU8(kNetState + 865, 0);
    // The recorder counts over all rows, so only the difference belongs to this one.
    const size_t before = respawn_->count();
    // Overlay finished, fade started and, with the duration below, run out: what remains for the
    // frame is the decision to respawn.
    Dead(2, 1, 1);
    player().tint_fade_duration = -1.0f;
    Frame();
    EXPECT_EQ(respawn_->count() - before, c.respawn ? 1u : 0u);
    EXPECT_EQ(ReadU8(kNetState + 865), c.request ? 1 : 0);
  }
}

}  // namespace
}  // namespace tb::test
