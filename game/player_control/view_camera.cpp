// The cameras of the view modes that show the stage from a camera of their
// own: the stage intro and its fade, the intro path around the player, the
// death replay views, the scripted camera and the multiplayer start orbit.
#include <cmath>

#include "character_models/character_models.h"
#include "players/present_players.h"
#include "stage_words/stage_words.h"
#include "game_pads/pads.h"
#include "player_control/pad_control.h"
#include "players/player_record.h"
#include "player_control/player_view.h"
#include "players/record_accessors.h"
#include "player_control/player_support_calls.h"
#include "player_control/player_angles.h"
#include "player_control/kill_notices.h"
#include "stage_objects/setup_records.h"
#include "game_state.h"
#include "image_constants.h"
#include "world_records/world_records.h"
#include "unplaced_zero.h"

using namespace tb;
namespace {

// A camera step is chosen by kViewMode, and its handler writes its results through the four guest
// addresses held here: eye, look-at target, floor word and anchor point. The floor and anchor come
// from a stage pad or from the player, apart from the eye itself. Handlers that play for a limited
// time keep their clock in kIntroPathTime, which the stage intro, the intro path and the replay
// views share, so it must be reset between them. They report their end by raising
// kViewSequencePending and still place the camera on that frame. The scripted camera has no end of
// its own.
struct Results {
  uint32_t eye, target, room, anchor;
};

float F(const uint8_t* base, uint32_t address) { return ImageFloat(base, address); }
int32_t S32(const uint8_t* base, uint32_t address) { return static_cast<int32_t>(Load32(base, address)); }
void Set3(uint8_t* base, uint32_t address, float x, float y, float z) {
  auto& v = View<Vec3>(base, address);
  v.x = x;
  v.y = y;
  v.z = z;
}
// Raises the word without ending the handler, so the frame still gets a camera. Several conditions
// may raise it in one frame; none of these handlers clears it.
void Pending(uint8_t* base) { Store32(base, kViewSequencePending, 1); }

// The plain lookup always indexes the 44-byte pads; the full one takes the
// bound pads from 10000 on.
uint32_t PadRecord(const uint8_t* base, int32_t number, bool full) {
  // Bound pads are numbered from 10000, so 10002 is the record 136 bytes into the 68-byte table.
  // There is no range check: a negative number would address memory before the table, so callers
  // filter it first.
  if (full && number > 9999)
    return Load32(base, kSetupSections + 28) + 68u * static_cast<uint32_t>(number - 10000);
  return Load32(base, kSetupSections + 24) + 44u * static_cast<uint32_t>(number);
}

// Both pad sizes are read through the StagePad view, so the floor and position must stay at the
// same offsets in the 44-byte and 68-byte records.
void AnchorAtPad(uint8_t* base, const Results& out, uint32_t pad) {
  const auto& p = View<StagePad>(base, pad);
  Store32(base, out.room, p.floor);
  Set3(base, out.anchor, p.position[0], p.position[1], p.position[2]);
}

void AnchorAtPlayer(uint8_t* base, const Results& out, const PlayerRecord& p) {
  Store32(base, out.room, p.floor_triangle);
  Set3(base, out.anchor, p.position[0], p.position[1], p.position[2]);
}

// The target lies one unit from the eye. Angles are in radians: yaw 0 and pitch 0 look along -z,
// yaw of a quarter turn looks along +x, and a positive pitch raises the target.
void LookAlongSpot(uint8_t* base, const Results& out, const CameraSpot& s) {
  const float yaw = s.yaw, pitch = s.pitch;
  const float cp = std::cos(pitch);
  Set3(base, out.eye, s.eye[0], s.eye[1], s.eye[2]);
  Set3(base, out.target, s.eye[0] + std::sin(yaw) * cp, s.eye[1] + std::sin(pitch), s.eye[2] - std::cos(yaw) * cp);
}

void CameraAtSpot(uint8_t* base, const Results& out, uint32_t spot, bool full_lookup) {
  const CameraSpot& s = View<CameraSpot>(base, spot);
  LookAlongSpot(base, out, s);
  AnchorAtPad(base, out, PadRecord(base, s.pad, full_lookup));
}

// True on the one frame whose step reaches the mark: with mark 2.0, time 1.9 and step 0.2 it
// fires, and the next frame starts at 2.1 and does not. A mark equal to the starting time never
// fires.
bool Crossed(float before, float step, float mark) { return before < mark && before + step >= mark; }

// The pause word is asked for only after a fresh press, and a nonzero answer suppresses the skip.
bool SkipPressed(PPCContext& ctx, uint8_t* base, uint32_t pressed) {
  if ((pressed & kIntroSkipButtons) == 0) return false;
  return slots::PauseWord.Call(ctx, base) == 0;
}

void StageIntro(PPCContext& ctx, uint8_t* base, const Results& out, uint32_t pressed) {
  const uint32_t spot = Load32(base, kIntroRecord);
  const CameraSpot& s = View<CameraSpot>(base, spot);
  const float t = F(base, kIntroPathTime), step = F(base, kFrameStepFloat);
  UnplacedDataMissing(base, kIntroTextTimeA, 12, "kIntroTextTimeA, kIntroTextTimeB, kIntroEndTime",
                      "a stage's intro view ends on its first step, without its texts, and the body fades at once");
  // Compares the time before this frame with the time after it, which is why the stored clock is
  // advanced only further down.
  if (Crossed(t, step, F(base, kIntroTextTimeA))) slots::ShowOnScreenMessage.Call(ctx, base, s.text[0].get());
  // Without a second text the view ends at time B. With one, time B shows that text instead and
  // the end moves on to kIntroEndTime.
  float end = F(base, kIntroTextTimeB);
  if (s.text[1] != 0) {
    if (Crossed(t, step, end)) slots::ShowOnScreenMessage.Call(ctx, base, s.text[1].get());
    end = F(base, kIntroEndTime);
  }
  // The end is tested before this frame's step is added.
  if (t > end) Pending(base);
  StoreF32(base, kIntroPathTime, t + step);
  if (SkipPressed(ctx, base, pressed)) Pending(base);
  CameraAtSpot(base, out, spot, false);
}

// The press counts only when the player's death has run through its overlay and begun its fade;
// DeathStep in the view frame sets these fields in that order.
bool ReplaySkipAllowed(const PlayerRecord& p, uint32_t pressed) {
  return (pressed & kReplaySkipButtons) != 0 && p.death_state != 0 && p.death_view_finished != 0 &&
         p.death_fade_started != 0;
}

void ReplayCamera(uint8_t* base, const Results& out, const PlayerRecord& p) {
  Set3(base, out.eye, LoadF32(base, kViewSearchPoint), LoadF32(base, kViewSearchPoint + 4),
       LoadF32(base, kViewSearchPoint + 8));
  // The object address is used without a zero test, so it must be set before a replay mode starts.
  // The player's own body is aimed at through the reference point instead of the object's
  // position.
  const uint32_t object = Load32(base, kViewLookAtObject);
  if (object == p.body_object.get()) {
    Set3(base, out.target, p.reference_point[0], p.reference_point[1], p.reference_point[2]);
  } else {
    const auto& looked_at = View<PositionRecord>(base, object);
    Set3(base, out.target, looked_at.x, looked_at.y, looked_at.z);
  }
  AnchorAtPlayer(base, out, p);
}

// With a body model the replay lasts until the animation reaches its end frame; the clock still
// advances but decides the end only when there is no model. The time is tested after the step is
// added, unlike in the stage intro.
void ReplayView(PPCContext& ctx, uint8_t* base, const Results& out, PlayerRecord& p, uint32_t pressed) {
  const float t = F(base, kIntroPathTime) + F(base, kFrameStepFloat);
  StoreF32(base, kIntroPathTime, t);
  const uint32_t model = p.body_model;
  if (model != 0) {
    const float frame = slots::AnimCurrentFrame.Call(ctx, base, model);
    if (frame >= slots::AnimEndFrame.Call(ctx, base, model)) Pending(base);
  } else if (t >= F(base, kReplayViewTime)) {
    if (Load32(base, kReplayViewTime) == 0)
      NoteUnplacedZero(kReplayViewTime, "kReplayViewTime", "a death replay without a body model ends at once");
    Pending(base);
  }
  if (ReplaySkipAllowed(p, pressed)) {
    Pending(base);
    // The count is set to 2 as well as ending this view, so a skip is recorded beyond the current
    // replay.
    Store32(base, kDeathReplayCount, 2);
  }
  ReplayCamera(base, out, p);
}

void ReplayFade(uint8_t* base, const Results& out, PlayerRecord& p, uint32_t pressed) {
  StoreF32(base, kIntroPathTime, F(base, kIntroPathTime) + F(base, kFrameStepFloat));
  // A fade duration below zero marks that no fade is running, so the view ends once the tint fade
  // is over.
  if (p.tint_fade_duration < F(base, kViewZero)) Pending(base);
  // A skip here changes only the replay count; the fade still runs to its end.
  if (ReplaySkipAllowed(p, pressed)) Store32(base, kDeathReplayCount, 2);
  ReplayCamera(base, out, p);
}

// The sources are tried in a fixed order: a pad looking at the player, then a camera spot, then an
// orbit around a pad. A nonzero pad word therefore hides the other two.
void ScriptedCamera(uint8_t* base, const Results& out, const PlayerRecord& p) {
  const uint32_t pad = Load32(base, kScriptCameraPad);
  if (pad != 0) {
    const auto& spot_pad = View<StagePad>(base, pad);
    Set3(base, out.eye, spot_pad.position[0], spot_pad.position[1], spot_pad.position[2]);
    Set3(base, out.target, p.reference_point[0], p.reference_point[1], p.reference_point[2]);
    AnchorAtPad(base, out, pad);
    return;
  }
  const uint32_t spot = Load32(base, kScriptCameraSetup);
  if (spot != 0) {
    const CameraSpot& s = View<CameraSpot>(base, spot);
    AnchorAtPad(base, out, PadRecord(base, s.pad, true));
    LookAlongSpot(base, out, s);
    // Must follow LookAlongSpot, which also writes the target; run earlier, the aim at the player
    // would be overwritten by the spot's own direction.
    if (S32(base, kScriptCameraParamA) == 1)
      Set3(base, out.target, p.reference_point[0], p.reference_point[1], p.reference_point[2]);
    return;
  }
  const uint32_t circled = PadRecord(base, S32(base, kScriptCameraWord), true);
  AnchorAtPad(base, out, circled);
  const auto& centre = View<StagePad>(base, circled);
  const float x = centre.position[0], y = centre.position[1], z = centre.position[2];
  float a = F(base, kScriptCameraValueE);
  const float r = F(base, kScriptCameraValueA), ht = F(base, kScriptCameraValueD), he = F(base, kScriptCameraValueB);
  // The eye height builds on the target height. With centre (10, 0, 5), radius 4, heights 1 and 2
  // and angle 0, the target is (10, 1, 5) and the eye (10, 3, 9).
  Set3(base, out.target, x, y + ht, z);
  Set3(base, out.eye, x + r * std::sin(a), y + ht + he, z + r * std::cos(a));
  // The eye above used the old angle; the advanced one is for the next frame. It is wrapped into
  // the range from zero up to a full turn, so 6.30 is stored as about 0.02.
  a = a + F(base, kScriptCameraValueC) * F(base, kFrameStepFloat);
  const float turn = F(base, kFullTurnRadians), zero = F(base, kViewZero);
  // A turn of 0 (or NaN) would never leave these loops.
  if (turn > zero) {
    while (a >= turn) a -= turn;
    while (a < zero) a += turn;
  }
  StoreF32(base, kScriptCameraValueE, a);
}

const CameraPathPoint& PathStep(const uint8_t* base, int32_t k) {
  return View<CameraPathPoint>(base, Load32(base, kIntroPath) + 32u * static_cast<uint32_t>(k));
}
// The end flag sits three records after the last playable step: a flag on record 7 makes step 4
// the last. Each step tested therefore needs three more records behind it.
bool PathEndsAt(const uint8_t* base, int32_t k) { return (PathStep(base, k + 3).flags & 1u) != 0; }

void IntroPath(PPCContext& ctx, uint8_t* base, const Results& out, PlayerRecord& p, uint32_t pressed) {
  const float step = F(base, kFrameStepFloat);
  int32_t idx = S32(base, kIntroPathStep);
  float t = F(base, kIntroPathTime) + step;
  StoreF32(base, kIntroPathTime, t);
  // One long frame may cross several steps, and the remainder carries over. With durations 1.0 and
  // 0.5, a time of 1.6 on step 0 becomes 0.6 on step 1, then 0.1 on step 2. On the last step the
  // time is held at its duration, so later frames raise the pending word again.
  while (t >= PathStep(base, idx).duration) {
    if (PathEndsAt(base, idx)) {
      t = PathStep(base, idx).duration;
      StoreF32(base, kIntroPathTime, t);
      Pending(base);
      break;
    }
    t = t - PathStep(base, idx).duration;
    StoreF32(base, kIntroPathTime, t);
    Store32(base, kIntroPathStep, static_cast<uint32_t>(++idx));
  }
  float remaining = PathStep(base, idx).duration - t;
  // Adds the steps after the current one, advancing j before each read so that the current step is
  // not counted twice. Durations 2, 3 and 4 at time 0.5 of the first leave 8.5.
  for (int32_t j = idx; !PathEndsAt(base, j);) remaining = remaining + PathStep(base, ++j).duration;

  const float lead = F(base, kViewPathFadeLead), zero = F(base, kViewZero);
  if (Load32(base, kViewPathFadeLead) == 0)
    NoteUnplacedZero(kViewPathFadeLead, "kViewPathFadeLead", "the player's body does not fade out at the intro path's end");
  // The crossing test for a falling value: with lead 1.0 and step 0.1, going from 1.05 to 0.95
  // starts the body fade, and later frames do not restart it.
  if (remaining < lead && remaining + step >= lead) {
    slots::StartPlayerBodyFade.Call(ctx, base, lead, zero);
  }
  // The word is set by the skip below, so a finished tint fade ends the path only after a skip,
  // not after some other fade.
  if (S32(base, kViewFadeInFromBlack) != 0 && p.tint_fade_duration < zero) Pending(base);
  // A fresh skip fade lasts kConst4184, so a skip is refused when no more than that is left of the
  // path, and also when one is already under way.
  if (remaining > F(base, kConst4184) && S32(base, kViewFadeInFromBlack) == 0 &&
      SkipPressed(ctx, base, pressed)) {
    Store32(base, kViewFadeInFromBlack, 1);
    for (int c = 0; c < 3; ++c) p.tint_colour[c] = 0;
    if (p.tint_fade_duration < zero) {
      p.tint_fade_time = zero;
      p.tint_fade_duration = F(base, kConst4184);
    } else {
      // Back to black in the time the running fade has had so far.
      p.tint_fade_duration = p.tint_fade_time.get();
      // Must come after the elapsed time has been copied into the duration; in the other order the
      // duration would be zero.
      p.tint_fade_time = zero;
    }
    for (int c = 0; c < 3; ++c) {
      p.tint_fade_colour[c][0] = p.tint_colour[c].get();
      p.tint_fade_colour[c][1] = 0;
    }
    // Starting from the present alpha lets the black grow out of whatever tint is on screen,
    // without a jump.
    p.tint_fade_alpha[0] = p.tint_alpha.get();
    p.tint_fade_alpha[1] = F(base, kViewUnit);
  }
  // The arguments go into guest registers by hand, taken from the stored step and time so that
  // they match what the loop above settled.
  ctx.r3.u64 = Load32(base, kIntroPathStep);
  ctx.f1.f64 = F(base, kIntroPathTime);
  ctx.r5.u64 = out.eye;
  ctx.r6.u64 = out.target;
  TB_CALL(PlayerPathPoint);
  // The step is read from guest memory again after the call. A negative pad number means the step
  // has no pad, and the player supplies floor and anchor.
  const int32_t pad = PathStep(base, S32(base, kIntroPathStep)).pad;
  if (pad >= 0)
    AnchorAtPad(base, out, PadRecord(base, pad, false));
  else
    AnchorAtPlayer(base, out, p);
}

void MultiplayerStart(PPCContext& ctx, uint8_t* base, const Results& out, const PlayerRecord& p) {
  const uint32_t index = slots::GetCurrentPlayerIndex.Call(ctx, base);
  const int32_t ordinal = static_cast<int32_t>(slots::PlayerOrdinal.Call(ctx, base, static_cast<int32_t>(index)));
  float a = F(base, kViewMpStartValueA), ra = F(base, kMpStartRateA);
  float d = F(base, kMpStartValueB), rd = F(base, kMpStartRateB);
  UnplacedDataMissing(base, kMpStartSpeedUpEnd, kMpStartHeightFactor + 4 - kMpStartSpeedUpEnd,
                      "kMpStartSpeedUpEnd, kMpStartSlowDownStart, kMpStartTurnEnd, kMpStartZoomStart, kMpStartZoomUp, "
                      "kMpStartHeightFactor, kMpStartAngle",
                      "a multiplayer match's start view does not circle the players: it ends at once");
  // The orbit's angle, distance and rates are shared by all views. Only ordinal 0 advances them;
  // otherwise they would move once per player each frame.
  if (ordinal == 0) {
    const float step = F(base, kConst4180), turn_end = F(base, kMpStartTurnEnd);
    // Runs once per elapsed tick, so the rates are per tick and a frame of three ticks moves the
    // orbit as far as three frames of one.
    for (int32_t k = S32(base, kFrameStep); k > 0; --k) {
      if (a < turn_end) {
        const float before = a;
        // The turn rate grows up to the first mark and shrinks past the second, both judged by the
        // angle before this tick.
        if (before < F(base, kMpStartSpeedUpEnd)) ra = ra + step;
        if (before > F(base, kMpStartSlowDownStart)) ra = ra - step;
        a = a + ra;
      }
      bool zoom = false;
      if (a >= turn_end) {
        a = F(base, kReplayViewTime);
        zoom = true;
      } else if (a > F(base, kMpStartZoomStart)) {
        zoom = true;
      }
      if (zoom) {
        // Beyond kConst4184 the distance rate falls by one step per tick, pulling the eye inward;
        // nearer than that kMpStartZoomUp is added instead. The distance is then held at kViewUnit
        // or more.
        rd = d > F(base, kConst4184) ? rd - step : rd + F(base, kMpStartZoomUp);
        d = d + rd;
        if (d < F(base, kViewUnit)) d = F(base, kViewUnit);
      }
    }
    StoreF32(base, kViewMpStartValueA, a);
    StoreF32(base, kMpStartRateA, ra);
    StoreF32(base, kMpStartRateB, rd);
    StoreF32(base, kMpStartValueB, d);
  }
  const float px = p.view_eye[0], py = p.view_eye[1], pz = p.view_eye[2];
  const float h = d * F(base, kMpStartHeightFactor);
  // The angle is kept in degrees and taken relative to the player's yaw, so one shared orbit gives
  // each player a view matching their own heading.
  const float angle = (a - p.yaw) * F(base, kDegreesToRadians);
  Set3(base, out.eye, px + d * std::sin(angle), py + h, pz + d * std::cos(angle));
  Set3(base, out.target, px, py, pz);
  Store32(base, out.room, Load32(base, p.body_object.get() + 24));
  Set3(base, out.anchor, px, py + h, pz);
  const int32_t count = static_cast<int32_t>(slots::CountPlayers.Call(ctx, base));
  // Only the last ordinal may end the view. As the zoom stops at kViewUnit, the end distance has
  // to be larger than that or this is never reached.
  if (ordinal == count - 1 && d < F(base, kMpStartEndDistance)) Pending(base);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ViewModeCameraStep, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4, uint32_t,
                         uint32_t arg6, uint32_t arg7) {
  // Keeps the buttons that are in arg1 but not in arg2: 0x0030 against 0x0010 leaves 0x0020. A
  // button present in both does not count as a press.
  const uint32_t pressed = (arg1 & 0xFFFF) & ~(arg2 & 0xFFFF);
  const Results out{arg3, arg4, arg6, arg7};
  PlayerRecord& p = CurrentPlayerRecord(base);
  switch (S32(base, kViewMode)) {
    case 1:
      // Without an intro record or path the camera stays where the caller put it.
      if (Load32(base, kIntroRecord) != 0) StageIntro(ctx, base, out, pressed);
      break;
    case 2:
      if (Load32(base, kIntroRecord) == 0) break;
      // The camera rests on the intro spot while the tint fade runs; the fade's end, not a clock,
      // finishes this mode.
      if (p.tint_fade_duration < F(base, kViewZero)) Pending(base);
      CameraAtSpot(base, out, Load32(base, kIntroRecord), false);
      break;
    case 3:
      if (Load32(base, kIntroPath) != 0) IntroPath(ctx, base, out, p, pressed);
      break;
    case 5:
      ReplayView(ctx, base, out, p, pressed);
      break;
    case 6:
      ReplayFade(base, out, p, pressed);
      break;
    case 7:
      ScriptedCamera(base, out, p);
      break;
    case 9:
      MultiplayerStart(ctx, base, out, p);
      break;
    // Modes without a case leave all four results as the caller set them.
    default:
      break;
  }
}
