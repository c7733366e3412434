// Entering a view mode: the entry actions of the stage intro, the intro path,
// play, the death replay views, the fades, the scripted camera and the
// multiplayer start, and taking the player's body character out of the world.
#include <cstring>

#include "active_objects/pending_entries.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "game_audio/game_audio.h"
#include "game_items/hands.h"
#include "stage_words/stage_words.h"
#include "stage_words/game_state_words.h"
#include "player_control/player_control.h"
#include "players/present_players.h"
#include "player_control/pad_control.h"
#include "players/player_record.h"
#include "player_control/player_view.h"
#include "players/record_accessors.h"
#include "player_control/player_support_calls.h"
#include "player_control/clear_point.h"
#include "player_control/player_angles.h"
#include "player_control/view_steps.h"
#include "player_control/view_update.h"
#include "rex/logging.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"
#include "player_control/body_model.h"
#include "active_objects/upper_calls.h"
#include "ai_commands/upper_calls.h"
#include "unplaced_zero.h"

using namespace tb;
namespace {

float F(const uint8_t* base, uint32_t address) { return ImageFloat(base, address); }
int32_t S32(const uint8_t* base, uint32_t address) { return static_cast<int32_t>(Load32(base, address)); }

// Sets a black tint and a fade whose elapsed time starts at zero. alpha is the present value and
// equals from_alpha in each caller, so the fade begins without a jump.
void SetTint(PlayerRecord& p, float alpha, float duration, float from_alpha, float to_alpha, float zero) {
  for (int c = 0; c < 3; ++c) {
    p.tint_colour[c] = 0;
    p.tint_fade_colour[c][0] = 0;
    p.tint_fade_colour[c][1] = 0;
  }
  p.tint_alpha = alpha;
  p.tint_fade_time = zero;
  p.tint_fade_duration = duration;
  p.tint_fade_alpha[0] = from_alpha;
  p.tint_fade_alpha[1] = to_alpha;
}

void FadeInFromBlack(const uint8_t* base, PlayerRecord& p) {
  const float zero = F(base, kViewZero), unit = F(base, kViewUnit);
  SetTint(p, unit, F(base, kConst4184), unit, zero, zero);
}

void FadeToBlack(const uint8_t* base, PlayerRecord& p) {
  const float zero = F(base, kViewZero), unit = F(base, kViewUnit);
  SetTint(p, zero, F(base, kConst4184), zero, unit, zero);
}

void SelectViewRange(PPCContext& ctx, uint8_t* base, uint32_t intro) {
  const uint32_t stage = slots::CurrentStage.Call(ctx, base);
  CallGuest(ctx, base, slots::SelectStageViewRange, {stage, intro});
}

uint32_t PlayerCount(PPCContext& ctx, uint8_t* base) { return slots::CountPlayers.Call(ctx, base); }

void BodyFade(PPCContext& ctx, uint8_t* base, float duration, float target) {
  slots::StartPlayerBodyFade.Call(ctx, base, duration, target);
}

float BodyHeading(const uint8_t* base, const PlayerRecord& p) { return PlayerBodyHeading(base, p.yaw); }

// Mode 3 answers false when it fell back to play.
bool EnterIntroPath(PPCContext& ctx, uint8_t* base) {
  PlayerRecord& p = CurrentPlayerRecord(base);
  // The fade is started before the path is checked. When there is no path, EnterPlay takes over
  // with kViewFadeInFromBlack already 0, so it does not start the fade a second time.
  Store32(base, kViewFadeInFromBlack, 0);
  FadeInFromBlack(base, p);
  SelectViewRange(ctx, base, 0);
  if (Load32(base, kIntroPath) == 0) return false;
  const float zero = F(base, kViewZero);
  StoreF32(base, kIntroPathTime, zero);
  Store32(base, kIntroPathStep, 1);
  BodyFade(ctx, base, zero, F(base, kViewUnit));
  // body_model is read only after this step has run, so the animation goes to the model the step
  // leaves in the record.
  TB_CALL(PlayerBodyModelStep);
  const uint32_t player = CurrentPlayerAddress(base);
  const PlayerRecord& q = View<PlayerRecord>(base, player);
  const IntroBodyAnim& row =
      View<IntroBodyAnim>(base, kIntroBodyAnimTable + 16u * Load32(base, kIntroBodyAnimIndex));
  // Without the row's animation (a player's copy) the body stands through the
  // path: the animation at address 0 is none.
  if (row.animation == 0)
    NoteUnplacedZero(kIntroBodyAnimTable, "kIntroBodyAnimTable", "the player's body stands still on the intro path");
  else
    slots::AnimStart.Call(ctx, base, static_cast<uint32_t>(q.body_model), static_cast<uint32_t>(row.animation),
                          static_cast<uint32_t>(0), static_cast<float>(row.start_frame), static_cast<float>(row.speed),
                          zero);
  // An end frame of zero or less leaves the ending that AnimStart set up.
  if (row.animation != 0 && row.end_frame > zero) {
    slots::AnimSetEndFrame.Call(ctx, base, static_cast<uint32_t>(View<PlayerRecord>(base, player).body_model),
                                static_cast<float>(row.end_frame));
  }
  // A body that found no character slot has no record to set.
  if (const uint32_t character = Load32(base, View<PlayerRecord>(base, player).body_object.get() + 8)) {
    View<CharacterRecord>(base, character).action = 23;
    View<CharacterRecord>(base, character).ai_delay = 0;
  }
  // Zero makes the next PlayerGroundStep search for the ground again even if the camera vectors
  // have not changed.
  View<PlayerRecord>(base, player).word180 = 0;
  return true;
}

// The stage test comes first, so on stage 54 a pending fade-in is ignored. Elsewhere a fade starts
// only if kViewFadeInFromBlack is set; otherwise the tint already running, such as the one
// EnterIntroPath just began, carries on.
void EnterPlay(PPCContext& ctx, uint8_t* base) {
  PlayerRecord& p = CurrentPlayerRecord(base);
  const float zero = F(base, kViewZero), unit = F(base, kViewUnit);
  if (slots::CurrentStage.Call(ctx, base) == 54) {
    SetTint(p, unit, zero, unit, unit, zero);  // this stage is held black
  } else if (S32(base, kViewFadeInFromBlack) != 0) {
    FadeInFromBlack(base, p);
  }
  if (PlayerCount(ctx, base) >= 2) SelectViewRange(ctx, base, 0);
  // The starting items are two adjacent words: hand 1 takes the one at offset 4, hand 0 the one at
  // offset 0. A non-zero menu_state skips both.
  if (CurrentPlayerRecord(base).menu_state == 0) {
    slots::HandStartAction.Call(ctx, base, 1u, Load32(base, kStartHandItems + 4));
    slots::HandStartAction.Call(ctx, base, 0u, Load32(base, kStartHandItems));
  }
  Store32(base, kMissionEndState, 0);
}

// Both words are needed: EnterReplay uses kAltControlRecord as an address once this answers true.
bool AltPlacement(const uint8_t* base) {
  return Load32(base, kAltControlPlacement) != 0 && Load32(base, kAltControlRecord) != 0;
}

// Restores the player saved at death and gives the body the same place, heading and animation. The
// steps build on each other: the saved block first, then the body record, then angles, orientation
// and eye, and last the body model.
void PutPlayerBack(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = CurrentPlayerAddress(base);
  auto p = [&]() -> PlayerRecord& { return View<PlayerRecord>(base, player); };
  Store32(base, kAltControlMode, 0);
  // Copies raw bytes over the run of fields that starts at floor_triangle, so the layout of those
  // fields has to match saved_position_block.
  std::memmove(&p().floor_triangle, p().saved_position_block, kPlayerPositionBlockBytes);
  p().yaw = p().death_yaw.get();
  p().pitch = p().death_pitch.get();
  const uint32_t body = p().body_object.get();
  auto& b = View<PositionRecord>(base, body);
  b.x = p().position[0];
  b.y = p().position[1];
  b.z = p().position[2];
  b.triangle = p().floor_triangle;
  TB_CALL(PlayerAngleStep);
  const float zero = F(base, kViewZero);
  // This leaves the root_motion that PlayerViewPositionStep reads next, so the two calls cannot be
  // swapped. The zero speeds add no movement of their own.
  slots::ViewOrientStep.Call(ctx, base, zero, zero, zero);
  TB_CALL(PlayerViewPositionStep);
  BodyFade(ctx, base, zero, F(base, kViewUnit));
  TB_CALL(PlayerBodyModelStep);
  // The body replays the animation the first-person view played.
  const uint32_t view_model = player + offsetof(PlayerRecord, view_anim_model);
  // Animation and mirroring are read from the view model but started on body_model, from the
  // beginning.
  const uint32_t animation = slots::AnimCurrentAnimation.Call(ctx, base, view_model);
  const uint32_t flag = slots::AnimMirrored.Call(ctx, base, view_model);
  slots::AnimStart.Call(ctx, base, static_cast<uint32_t>(p().body_model), animation, flag, zero,
                        F(base, kViewUnitSpeed), zero);
  if (const uint32_t character = b.owner) {
    View<CharacterRecord>(base, character).action = 24;
    View<CharacterRecord>(base, character).ai_delay = 0;
    auto& ch = View<CharacterRecord>(base, character);
    ch.flags20 = ch.flags20 | 1;  // bit 0 of the low byte (+23)
  }
  slots::ModelSetRootPosition.Call(ctx, base, static_cast<uint32_t>(p().body_model), body + 12);
  slots::ModelSetRootAngle.Call(ctx, base, p().body_model.get(), BodyHeading(base, p()));
}

// Looks for a clear camera place around the object to watch, either the kAltControlRecord object
// or the player's body. The first case leaves the player as it is; the second puts the player back
// first, since the search uses the restored tile, position and reference_point.
void EnterReplay(PPCContext& ctx, uint8_t* base) {
  const float zero = F(base, kViewZero);
  StoreF32(base, kIntroPathTime, zero);
  Store32(base, kIntroPathStep, 1);
  FadeInFromBlack(base, CurrentPlayerRecord(base));
  const bool alt = AltPlacement(base);
  if (!alt) PutPlayerBack(ctx, base);

  const uint32_t player = CurrentPlayerAddress(base);
  const PlayerRecord& p = View<PlayerRecord>(base, player);
  uint32_t object, first, second, room;
  float radius;
  if (alt) {
    object = Load32(base, kAltControlRecord);
    // Both search points are the object's position here; the player's case uses the smoothed
    // reference_point and the position.
    first = second = object + 12;
    room = View<PositionRecord>(base, object).triangle;
    radius = F(base, kAltSearchRadius);
    if (radius == 0.0f)
      NoteUnplacedZero(kAltSearchRadius, "kAltSearchRadius",
                       "a death while driving may put the replay's camera right at the driven object");
  } else {
    object = p.body_object.get();
    first = player + offsetof(PlayerRecord, reference_point);
    second = player + offsetof(PlayerRecord, position);
    room = p.floor_triangle;
    radius = F(base, kPlayerSearchRadius);
    if (radius == 0.0f)
      NoteUnplacedZero(kPlayerSearchRadius, "kPlayerSearchRadius",
                       "the death replay's camera may stand right at the player's body");
  }
  // Without a clear place there is no replay: the front-end stage is requested and the explosion
  // below is skipped.
  if (slots::FindClearPointAround.Call(ctx, base, object, first, object, second, room, radius) == 0) {
    slots::RequestFrontEndStage.Call(ctx, base);
    return;
  }
  if (S32(base, kDeathReplayCount) == 0) rex::GetLogger("player")->info("Player: death replay view");
  if (alt) {
    const uint32_t index = slots::GetCurrentPlayerIndex.Call(ctx, base);
    // Eight arguments travel in registers, so the ninth and tenth have to be written to the stack
    // area this frame reserves before the call is made.
    GuestFrame frame(ctx, 0, 10);
    SetStackArgument(base, ctx, 9, 0xFFFFFFFFu);  // no destroyed object's id
    SetStackArgument(base, ctx, 10, 0);           // not from a peer
    ActiveObjectsCallsUp().start_explosion.Call(ctx, base, object, object + 12,
                                                static_cast<uint32_t>(View<PositionRecord>(base, object).triangle), 13u,
                                                0u, index, object + 48, 0u);
  }
}

// A player's tint is reached by making that player current. The loop ends with player 0 current,
// whichever player was current before.
void EnterEveryPlayerBlack(PPCContext& ctx, uint8_t* base) {
  for (uint32_t i = 0; i < PlayerCount(ctx, base); ++i) {
    slots::SelectCurrentPlayer.Call(ctx, base, i);
    FadeToBlack(base, CurrentPlayerRecord(base));
  }
  slots::SelectCurrentPlayer.Call(ctx, base, static_cast<uint32_t>(0));
}

}  // namespace

// Stores the mode and runs its entry actions. A mode that cannot start changes mode and goes round
// the loop again, so kViewMode ends up holding the one entered: with no intro record and no path,
// a request for 1 passes through 3 and ends in 4.
TB_GUEST_SIGNED_FUNCTION(PlayerViewUpdate, int32_t mode) {
  for (;;) {
    Store32(base, kViewMode, static_cast<uint32_t>(mode));
    Store32(base, kViewSequencePending, 0);
    switch (mode) {
      case 1: {
        if (Load32(base, kIntroRecord) == 0 || slots::ReadViewStateWord.Call(ctx, base) != 0 ||
            slots::ReadWord3788.Call(ctx, base) != 0) {
          mode = 3;
          continue;
        }
        StoreF32(base, kIntroPathTime, F(base, kViewZero));
        FadeInFromBlack(base, CurrentPlayerRecord(base));
        SelectViewRange(ctx, base, 1);
        CurrentPlayerRecord(base).word180 = 0;
        return;
      }
      case 2:
      case 6:
        FadeToBlack(base, CurrentPlayerRecord(base));
        return;
      case 3:
        if (!EnterIntroPath(ctx, base)) {
          mode = 4;
          continue;
        }
        return;
      case 4:
        EnterPlay(ctx, base);
        return;
      case 5:
        EnterReplay(ctx, base);
        return;
      case 7:
        TB_CALL(PlayerBodyModelStep);
        CurrentPlayerRecord(base).word180 = 0;
        return;
      case 8:
        // The stored mode becomes 4 without a call to EnterPlay, so no fade starts, the hands get
        // no start action and kMissionEndState is not reset here.
        TB_CALL(RemovePlayerBodyCharacter);
        Store32(base, kViewMode, 4);
        return;
      case 9: {
        const float zero = F(base, kViewZero);
        StoreF32(base, kMpStartRateA, zero);
        StoreF32(base, kViewMpStartValueA, F(base, kMpStartAngle));
        StoreF32(base, kMpStartRateB, zero);
        StoreF32(base, kMpStartValueB, F(base, kMpStartZoomStart));
        SelectViewRange(ctx, base, 0);
        return;
      }
      case 10:
        EnterEveryPlayerBlack(ctx, base);
        return;
      // Any other number, 0 included, is still stored in kViewMode but has no entry actions.
      default:
        return;
    }
  }
}

// Acts only in a one-player game and only while the body has a character. Clearing owner makes a
// second call return at once.
TB_GUEST_FUNCTION(RemovePlayerBodyCharacter) {
  const uint32_t player = CurrentPlayerAddress(base);
  const uint32_t body = View<PlayerRecord>(base, player).body_object.get();
  auto& b = View<PositionRecord>(base, body);
  if (b.owner == 0 || PlayerCount(ctx, base) != 1) return;
  // The character is removed while owner still names it; the link is cut afterwards.
  slots::RemoveCharacterFromWorld.Call(ctx, base, body);
  b.owner = 0;
  // With no body model, PlayerViewPositionStep puts the eye at the player's position in modes 5 to
  // 7 as well.
  View<PlayerRecord>(base, player).body_model = 0;
  Store32(base, kBodyRemoved, 1);
  slots::PlayerBodyRoomUpdate.Call(ctx, base, player);
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_player_view_update{tb::AiCommandsCallsUp().player_view_update,
                                                   tb::slots::PlayerViewUpdate};
}  // namespace
