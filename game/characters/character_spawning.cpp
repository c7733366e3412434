// Spawning characters while a stage runs: at a pad, at another character,
// copies of a character and moves to a pad. Every new or moved character
// needs free ground found by one spot search of at most eight candidates.
#include <cmath>

#include "active_objects/active_objects.h"
#include "characters/ai_routine_calls.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "active_objects/collision_calls.h"
#include "active_objects/world_list.h"
#include "characters/spawn_pads.h"
#include "characters/character_ids.h"
#include "consolelib/crt.h"
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "stage_objects/setup_records.h"
#include "players/modifier_records.h"
#include "players/player_record.h"
#include "stage_objects/object_records.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "stage_objects/object_motion.h"
#include "image_constants.h"
#include "characters/upper_calls.h"
#include "unplaced_zero.h"

using namespace tb;
using namespace tb::characters_detail;

namespace {

// Puts a new character into a running stage, or returns 0 when a step fails. The two entry points
// turn a pad or another character into a point, a triangle and a heading, and both go through
// spawn_at to SpawnCharacterAt. That routine checks for free slots, searches for a spot, builds
// the model and places it, in that order. The search tries the given point first, then a ring of
// candidates around it, and unless the flags allow seen spots it takes only those SpawnPointHidden
// accepts.
constexpr uint32_t kSearchStep = kUnplacedBase + 0x980C;     // float, angle between candidates
constexpr uint32_t kClearanceSize = kUnplacedBase + 0x9820;  // float
constexpr uint32_t kClearanceLow = kUnplacedBase + 0x9824;   // float
constexpr uint32_t kClearanceHigh = kUnplacedBase + 0x9828;  // float
constexpr uint32_t kRoomStateSize = 156;
constexpr uint32_t kSpotMask = 31;
constexpr uint32_t kSearchLineMask = 19;
constexpr int kSpotCandidates = 8;

// Negative when nothing stands within the clearance of (x, z).
int32_t spot_test(PPCContext& ctx, uint8_t* base, uint32_t word, float x, float z) {
  return static_cast<int32_t>(slots::CollisionDiscTest.Call(ctx, base, word, x, z, ImageFloat(base, kClearanceSize),
                                                            ImageFloat(base, kClearanceLow),
                                                            ImageFloat(base, kClearanceHigh), kSpotMask));
}

uint32_t spawn_at(PPCContext& ctx, uint8_t* base, uint32_t body, uint32_t head, uint32_t point, uint32_t triangle,
                  double heading, uint32_t list, uint32_t flags) {
  // The cast makes a head word of 0xFFFFFFFF arrive as -1, which SpawnCharacterAt takes as a
  // request to pick one.
  return slots::SpawnCharacterAt.Call(ctx, base, body, static_cast<int32_t>(head), point, triangle, 0u, list, flags,
                                      heading);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(SpawnPointHidden, uint32_t point, uint32_t triangle) {
  const uint32_t room = View<CollisionTile>(base, triangle).room;
  // The state is the first byte of a 156-byte entry, so room 3 is read at offset 468.
  if (Load8(base, kRoomStateTable + kRoomStateSize * room) == 0) {
    return 1;
  }
  if (slots::WithinViewCutoff.Call(ctx, base, point, ImageFloat(base, kConstA80)) == 0) {
    return 1;
  }
  GuestFrame frame(ctx, 16);
  const uint32_t entry = frame.locals();
  const uint32_t found = slots::GetVisibleRoomRect.Call(ctx, base, room, entry);
  const float radius = ImageFloat(base, kConstB7C);
  // The rectangle is passed on only when the lookup returned non-zero; otherwise the test has just
  // the point and the radius.
  const uint32_t seen = found == 0 ? slots::PlaneSideTest.Call(ctx, base, point, radius)
                                   : slots::ClosestPointsBetweenSegments.Call(ctx, base, point, radius, entry);
  return seen == 0 ? 1 : 0;
}

// On success from the ring, the new x, z and triangle are copied into the caller's point and word;
// y keeps its value. A caller that must keep its point has to pass a copy.
TB_GUEST_SIGNED_FUNCTION(FindSpawnSpot, uint32_t point, uint32_t word, uint32_t, uint32_t any_spot, double float1) {
  auto& point_v = View<Vec3>(base, point);
  float angle = static_cast<float>(float1);
  const float x = point_v.x, y = point_v.y, z = point_v.z;
  GuestFrame frame(ctx, 32, characters_detail::kLineTestLastPosition);
  const uint32_t work = frame.locals(), candidate = work + 4;
  auto accepted = [&](uint32_t at, uint32_t tri) {
    return any_spot != 0 || slots::SpawnPointHidden.Call(ctx, base, at, tri) != 0;
  };
  if (spot_test(ctx, base, word, x, z) < 0 && accepted(point, Load32(base, word))) {
    return 1;
  }
  UnplacedDataMissing(base, kSearchStep, 4, "kSearchStep, kClearanceSize, kClearanceLow, kClearanceHigh",
                      "a character spawned in play is tried at one spot beside its pad, without a clearance test");
  const float radius = ImageFloat(base, kConst4184), step = ImageFloat(base, kSearchStep);
  const float full = ImageFloat(base, kFullTurnRadians);
  for (int i = 0; i < kSpotCandidates; ++i) {
    ctx.f1.f64 = angle;
    CallGuest(ctx, base, slots::CrtSin, {});
    const float cx = std::fma(static_cast<float>(ctx.f1.f64), radius, x);
    // The angle is loaded again because the sine came back in the same register. An angle of 0
    // puts the candidate at x, z + radius.
    ctx.f1.f64 = angle;
    CallGuest(ctx, base, slots::CrtCos, {});
    const float cz = std::fma(static_cast<float>(ctx.f1.f64), radius, z);
    // Each candidate starts again from the triangle of the original point, so one that was refused
    // leaves nothing behind for the next line test.
    Store32(base, work, Load32(base, word));
    const characters_detail::HeightBand band{ImageFloat(base, kClearanceLow), ImageFloat(base, kClearanceHigh)};
    // Both tests apply even when any_spot is set; that argument waives only the hidden test.
    if (characters_detail::LineTest(ctx, base, work, x, z, cx, cz, band, kSearchLineMask) != 0 &&
        spot_test(ctx, base, work, cx, cz) < 0) {
      auto& c = View<Vec3>(base, candidate);
      c.x = cx;
      c.y = y;
      c.z = cz;
      if (accepted(candidate, Load32(base, work))) {
        point_v.x = cx;
        point_v.z = cz;
        Store32(base, word, Load32(base, work));
        return 1;
      }
    }
    angle += step;
    // Keeps the angle below a full turn: with a step of 0.5, 6.0 becomes 6.5 and wraps to about
    // 0.217.
    if (!(angle < full)) angle -= full;
  }
  return 0;
}

TB_GUEST_SIGNED_FUNCTION(SpawnCharacterAt, uint32_t body, int32_t head, uint32_t point, uint32_t triangle, uint32_t,
                         uint32_t list, uint32_t flags, double heading) {
  // With three free slots the spawn goes ahead, with two it is refused.
  if (slots::CountFreeCharacterSlots.Call(ctx, base) <= kSpawnReserveSlots) {
    return 0;
  }
  // A non-zero byte at +25 of the body's entry leaves a negative head as it is, and the model is
  // then created with it.
  if (head < 0 && Load8(base, kBodyModelTable + kBodyModelEntrySize * body + 25) == 0)
    head = static_cast<int32_t>(CallGuest(ctx, base, slots::PickHeadForBody, {body}));
  GuestFrame frame(ctx, 16);
  const uint32_t spot = frame.locals(), spot_triangle = spot + 12;
  // The search may move the point, and callers pass the address of a live pad or position record,
  // so it works on a copy.
  for (uint32_t i = 0; i < 12; i += 4) Store32(base, spot + i, Load32(base, point + i));
  Store32(base, spot_triangle, triangle);
  if (slots::FindSpawnSpot.Call(ctx, base, spot, spot_triangle, 0u, (flags & kSpawnAnySpot) ? 1u : 0u, heading) ==
      0) {
    return 0;
  }
  // Created only after a spot is found, so a failed search has no model to give back.
  const uint32_t model =
      CallGuest(ctx, base, slots::CreateCharacterModelEx, {body, static_cast<uint32_t>(head), flags});
  if (model == 0) {
    return 0;
  }
  // A placement that fails gives the model back itself.
  const uint32_t pos =
      slots::CharacterSpawnPlacement.Call(ctx, base, model, spot, 0u, Load32(base, spot_triangle), list, heading);
  if (pos == 0) {
    return 0;
  }
  // CharacterSlotsCleanup undoes both this and the flag at stage unload.
  slots::ActiveListPrepend.Call(ctx, base, pos);
  slots::SetPositionFlag4.Call(ctx, base, pos);
  const uint32_t c = View<PositionRecord>(base, pos).owner;
  auto& ch = View<CharacterRecord>(base, c);
  // Only the low byte is kept: a head still at -1 is stored as 255.
  ch.head = static_cast<uint8_t>(head);
  ch.body = static_cast<uint8_t>(body);
  return pos;
}

TB_GUEST_SIGNED_FUNCTION(AiSpawnCharacterAtPad, uint32_t owner, uint32_t body, uint32_t head, uint32_t arg4,
                         uint32_t list, uint32_t flags) {
  const int32_t n = static_cast<int32_t>(CharactersCallsUp().ai_pad_number.Call(ctx, base, owner, arg4));
  // A number outside the pad tables (an own pad never set among them)
  // names no place to spawn at.
  const uint32_t pad = PadAddress(base, n);
  uint32_t spawned = 0;
  if (pad != 0) {
    const double heading = SpawnPadHeading(ctx, base, pad);
    // The pad's address serves as the point because its record begins with the position.
    spawned = spawn_at(ctx, base, body, head, pad, View<StagePad>(base, pad).floor, heading, list, flags);
  }
  return spawned;
}

TB_GUEST_SIGNED_FUNCTION(SpawnCharacterAtCharacter, uint32_t running, uint32_t body, uint32_t head, uint32_t id,
                         uint32_t list, uint32_t flags) {
  const uint32_t c = slots::FindCharacterById.Call(ctx, base, running, id);
  auto& ch = View<CharacterRecord>(base, c);
  // The zero test comes first, so the flags are not read when no character has the id.
  if (c == 0 || (ch.flags20 & kCharNoSpawnHere) != 0) {
    return 0;
  }
  const double angle = slots::ModelRootStateValue.Call(ctx, base, static_cast<uint32_t>(ch.model));
  const uint32_t p = ch.position;
  auto& pr = View<PositionRecord>(base, p);
  return spawn_at(ctx, base, body, head, p + 12, pr.triangle, angle, list, flags);
}
