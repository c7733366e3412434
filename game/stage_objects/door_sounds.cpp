// Door sounds: the opening, opened and closed sounds of a door's sound kind,
// the closing sounds of a resting open door, the held sounds following the
// door while a player can hear them, and the level curve by distance.
#include <cmath>

#include "world_records/world_records.h"
#include "game_audio/game_audio.h"
#include "stage_words/stage_words.h"
#include "players/present_players.h"
#include "players/player_record.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "render_models/render_models.h"
#include "image_constants.h"

using namespace tb;

namespace tb {
namespace {

// Each door event first stops the door's sounds that still play, then starts what its sound kind
// selects from a constant table, and ends in DoorSoundsFollow. Spot sounds are placed once and
// their handles dropped, while a held sound keeps its handle in one of the door record's two
// handle words, through which later calls stop or move it. DoorSoundsFollow moves those sounds
// only while the level measured from the nearest player is at least 1 and PauseWord reads 0.
constexpr uint32_t kNearRangeLoss = 0x820045B4;
constexpr uint32_t kDoorNear = kConst45B8;
constexpr uint32_t kDoorFar = kConst45BC;

struct Sound {
  int16_t id = 0;  // 0 none
  uint16_t line = 0;
};
struct OpenSounds {
  Sound first;   // spot sound, placed at the door
  Sound spot;    // second spot sound (kind 17 only)
  Sound held;    // kept in a free handle word
};

// Indexed by sound kind 1..17.
constexpr OpenSounds kOpening[18] = {
    {},
    {{210, 12171}, {}, {211, 12173}},
    {{210, 12176}, {}, {7, 12178}},
    {{202, 12181}, {}, {204, 12183}},
    {{214, 12186}, {}, {216, 12188}},
    {{188, 12191}, {}, {}},
    {{7, 12194}, {}, {}},
    {{192, 12197}, {}, {191, 12199}},
    {{188, 12202}, {}, {7, 12204}},
    {{}, {}, {194, 12208}},
    {{196, 12211}, {}, {}},
    {{7, 12214}, {}, {}},
    {{200, 12217}, {}, {}},
    {{7, 12220}, {}, {7, 12222}},
    {{}, {}, {218, 12226}},
    {{}, {}, {225, 12230}},
    {{214, 12233}, {}, {}},
    {{7, 12236}, {202, 12240}, {204, 12242}},
};
// Kinds 5, 6 and 10 to 12 have no opened sound: play_spot skips their empty entry, yet end_sound
// still stops what was playing.
constexpr Sound kOpened[18] = {{},          {210, 12360}, {210, 12363}, {203, 12366}, {215, 12369}, {},
                               {},          {210, 12376}, {187, 12379}, {195, 12382}, {},           {},
                               {},          {7, 12391},   {219, 12394}, {226, 12397}, {215, 12400}, {203, 12403}};
constexpr Sound kClosed[18] = {{},          {210, 12427}, {210, 12430}, {203, 12433}, {215, 12436}, {187, 12439},
                               {7, 12442},  {210, 12445}, {187, 12448}, {195, 12451}, {197, 12454}, {199, 12457},
                               {201, 12460}, {7, 12463},  {219, 12466}, {226, 12469}, {215, 12472}, {203, 12475}};
uint32_t door_point(const uint8_t* base, uint32_t door) {
  return View<ObjectRecord>(base, door).position + kPositionPoint;
}

// Folds a kind outside 1..17 to 0, so 18 or -1 picks the silent entry 0 and the result can index
// the 18-entry tables directly.
int32_t sound_kind(const uint8_t* base, uint32_t door) {
  const int32_t kind = View<DoorRecord>(base, door).sound_kind;
  return kind >= 1 && kind <= 17 ? kind : 0;
}

// handle_at is the guest address of the word that keeps the handle, or 0 when none is kept.
// Callers filter out id 0 first.
uint32_t play(PPCContext& ctx, uint8_t* base, Sound s, uint32_t handle_at) {
  return slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), static_cast<uint32_t>(s.id),
                                     handle_at, Load32(base, kEffectsBankWord),
                    kConst4570, s.line);
}

void play_spot(PPCContext& ctx, uint8_t* base, uint32_t door, Sound s) {
  if (s.id == 0) return;
  const uint32_t slot = play(ctx, base, s, 0);
  if (slot != 0) slots::SetSoundPosition.Call(ctx, base, slot, door_point(base, door));
}

bool playing(PPCContext& ctx, uint8_t* base, uint32_t handle) {
  return handle != 0 && slots::GetSoundState.Call(ctx, base, handle) != 0;
}

void stop_handles(PPCContext& ctx, uint8_t* base, uint32_t door) {
  for (const auto& handle : View<DoorRecord>(base, door).sounds)
    if (playing(ctx, base, handle)) slots::StopSound.Call(ctx, base, static_cast<uint32_t>(handle));
}

// Stopping a sound leaves its handle word: a word still set is not free.
void start_sounds(PPCContext& ctx, uint8_t* base, uint32_t door, const OpenSounds& set) {
  stop_handles(ctx, base, door);
  const auto& d = View<DoorRecord>(base, door);
  // Stays 0 when both words are set; the held sound is then left out while the spot sounds still
  // play.
  uint32_t free_at = 0;
  if (d.sounds[0] == 0)
    free_at = door + kDoorSoundHandles;
  else if (d.sounds[1] == 0)
    free_at = door + kDoorSoundHandles + 4;
  if (set.spot.id != 0) play_spot(ctx, base, door, set.first);  // placed at once
  uint32_t first_slot = 0;
  // Kind 17 has already placed sound 7, so 202 takes this turn; for kind 1 it is 210. The sound
  // starts before the held one and is placed after it.
  const Sound first = set.spot.id != 0 ? set.spot : set.first;
  if (first.id != 0) first_slot = play(ctx, base, first, 0);
  if (set.held.id != 0 && free_at != 0) play(ctx, base, set.held, free_at);
  if (first_slot != 0) slots::SetSoundPosition.Call(ctx, base, first_slot, door_point(base, door));
  // The held sound was started without a position, so this must follow the play call that fills
  // its handle word.
  slots::DoorSoundsFollow.Call(ctx, base, door);
}

void end_sound(PPCContext& ctx, uint8_t* base, uint32_t door, const Sound (&table)[18]) {
  stop_handles(ctx, base, door);
  play_spot(ctx, base, door, table[sound_kind(base, door)]);
  slots::DoorSoundsFollow.Call(ctx, base, door);
}

// Bounds the cast, which is undefined from 2^31 up; NaN fails the comparison and also gives the
// maximum. The cast truncates, so 812.9 becomes 812.
int32_t to_level(float v) {
  if (!(v < 2147483648.0f)) return 0x7fffffff;
  return static_cast<int32_t>(v);
}

// Full level up to c, a square-root fall between c and n, then a straight line reaching 0 at f. A
// quarter of the way from c to n costs half the near-range loss, as the root of 1/4 is 1/2. The
// order of the tests keeps both divisors positive: the root branch has c < d < n, the line n <= d
// < f.
int32_t level_curve(const uint8_t* base, float d, float n, float f) {
  const float c = ImageFloat(base, kConstB7C);
  if (!(d > c)) return 0x7fff;
  if (!(d < f)) return 0;
  if (d < n) return 0x7fff - to_level(std::sqrt(d - c) * ImageFloat(base, kNearRangeLoss) / std::sqrt(n - c));
  return to_level(ImageFloat(base, kConst36E8) * (f - d) / (f - n));
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(DoorOpenSound, uint32_t arg1) {
  start_sounds(ctx, base, arg1, kOpening[sound_kind(base, arg1)]);
}

// The closing sounds are the opening ones without the kinds whose door only
// clicks when it starts to open.
TB_GUEST_SIGNED_FUNCTION(DoorCloseSound, uint32_t arg1) {
  const int32_t kind = sound_kind(base, arg1);
  const bool silent = kind == 5 || kind == 6 || (kind >= 10 && kind <= 12);
  // Silent kinds still go through start_sounds with the empty entry, so sounds left from the
  // opening are stopped.
  start_sounds(ctx, base, arg1, silent ? kOpening[0] : kOpening[kind]);
}

TB_GUEST_SIGNED_FUNCTION(DoorOpenedSound, uint32_t arg1) { end_sound(ctx, base, arg1, kOpened); }

TB_GUEST_SIGNED_FUNCTION(DoorClosedSound, uint32_t arg1) { end_sound(ctx, base, arg1, kClosed); }

TB_GUEST_SIGNED_FUNCTION(DoorSoundsFollow, uint32_t door) {
  const auto& d = View<DoorRecord>(base, door);
  const uint32_t a = d.sounds[0], b = d.sounds[1];
  const bool play_a = playing(ctx, base, a), play_b = playing(ctx, base, b);
  if (!play_a && !play_b) return;
  const uint32_t point = door_point(base, door);
  const int32_t level = static_cast<int32_t>(
      slots::ObjectProximityStep.Call(ctx, base, point, ImageFloat(base, kDoorNear), ImageFloat(base, kDoorFar)));
  if (slots::PauseWord.Call(ctx, base) != 0 || level < 1) return;
  if (play_a) slots::SetSoundPosition.Call(ctx, base, a, point);
  if (play_b) slots::SetSoundPosition.Call(ctx, base, b, point);
}

TB_GUEST_SIGNED_FUNCTION(ObjectProximityStep, uint32_t point, float n, float f) {
  // Starting at f means only a player nearer than f changes the result: with f 1000 and players at
  // 1500 and 400, m ends at 400. With no players it stays f.
  float m = f;
  const int32_t players = static_cast<int32_t>(slots::CountPlayers.Call(ctx, base));
  for (int32_t i = 0; i < players && i < 4; ++i) {
    const uint32_t player = PlayerRecordWord(base, static_cast<uint32_t>(i));
    const uint32_t body = player != 0 ? View<PlayerRecord>(base, player).body_object.get() : 0;
    if (body == 0) continue;  // an empty entry among the present players measures nothing
    const auto& b = View<PositionRecord>(base, body);
    const auto& at = View<Vec3>(base, point);
    const float dx = b.x - at.x;
    const float dy = b.y - at.y;
    const float dz = b.z - at.z;
    const float d = std::sqrt(dy * dy + dz * dz + dx * dx);
    if (d < m) m = d;
  }
  // Out of hearing still counts as level 1 so followed sounds keep their place.
  return static_cast<uint32_t>(!(m < f) && m > ImageFloat(base, kConstB7C) ? 1 : level_curve(base, m, n, f));
}

TB_GUEST_FUNCTION(SoundLevelAtDistance) {
  ctx.r3.u64 = static_cast<uint32_t>(level_curve(base, static_cast<float>(ctx.f1.f64), static_cast<float>(ctx.f2.f64),
                                                 static_cast<float>(ctx.f3.f64)));
}

// Leaves the caller's distance in f1 and fills f2 and f3, the registers SoundLevelAtDistance
// reads, so both must be set before the call.
TB_GUEST_SIGNED_FUNCTION(ObjectStepWithConstantsA) {
  ctx.f2.f64 = ImageFloat(base, kDoorNear);
  ctx.f3.f64 = ImageFloat(base, kDoorFar);
  return CallGuest(ctx, base, slots::SoundLevelAtDistance, {});
}
