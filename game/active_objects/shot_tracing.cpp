// One bullet of the current player: where it meets the stage's walls and
// surfaces, the drawn things it passes through in front of that point, the
// hits applied in slot order within the item's stopping-hit limit, and the
// impact on the wall or surface where it ends.
#include "tb_pch/points.h"
#include <cstring>

#include "active_objects/active_objects.h"
#include "active_objects/shot_records.h"
#include "world_records/world_records.h"
#include "core_matrix/matrix.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "game_items/hands.h"
#include "game_items/items.h"
#include "players/present_players.h"
#include "players/record_accessors.h"
#include "active_objects/shot_spread.h"
#include "render_models/render_models.h"
#include "stage_objects/object_motion.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/stage_accessors.h"
#include "world_geometry/stage_settings.h"
#include "image_constants.h"
#include "unplaced_zero.h"
#include "active_objects/upper_calls.h"

using namespace tb;

namespace tb {
namespace {

// Traces one bullet from the firing hand to its end and applies what it meets. The stage is tested
// first, because the depth of a wall or surface becomes the depth_limit in the ShotRecord that the
// per-target tests share. The gathered things are tested next, and a second pass hands the
// occupied hit slots to the impact routines. Only a bullet not used up by stopping hits goes on to
// the impact on the stage. Vectors passed to other routines live in guest stack memory, since
// those routines take addresses.
constexpr int32_t kCappedItem = 23;
constexpr uint32_t kWorldImpactExplosion = 1;

Point3 along(Point3 p, Point3 d, float k) { return {p.x + d.x * k, p.y + d.y * k, p.z + d.z * k}; }
Point3 scaled(Point3 p, float k) { return {p.x * k, p.y * k, p.z * k}; }

// ground is the address of a word holding the tile to start from and, afterwards, the one reached;
// a nonzero result means the way was open.
uint32_t walk(PPCContext& ctx, uint8_t* base, uint32_t ground, float x0, float z0, float x1, float z1) {
  return slots::CollisionWalkTilesPlain.Call(ctx, base, ground, x0, z0, x1, z1);
}

// The frame's locals: the shot record first, then the world test's values.
struct TraceFrame {
  // The addresses are chained, so the members must stay in this order. After the 816-byte shot and
  // the 32-byte surface, material lies at +908, rooms at +928 and scratch at +932, which ends at
  // +944 of the 960 bytes reserved.
  uint32_t shot, surface, end, ray_start, ray_end, point, normal, material, ground, impact, rooms, scratch;
  explicit TraceFrame(uint32_t at)
      : shot(at), surface(at + 816), end(surface + 32), ray_start(end + 12), ray_end(ray_start + 12),
        point(ray_end + 12), normal(point + 12), material(normal + 12), ground(material + 4), impact(ground + 4),
        rooms(impact + 12), scratch(rooms + 4) {}
  static constexpr uint32_t kSize = 816 + 32 + 12 * 7 + 4 * 3 + 16;
};

// A body without an owner does not count, and the current player's own body is left out so that
// the bullet is not tested against its shooter.
bool another_players_body(PPCContext& ctx, uint8_t* base, uint32_t thing) {
  return View<PositionRecord>(base, thing).owner != 0 && static_cast<uint32_t>(slots::FindPlayerIndexByObject.Call(ctx,
                                                                                                                   base, thing)) !=
                                             static_cast<uint32_t>(slots::GetCurrentPlayerIndex.Call(ctx, base));
}

}  // namespace
}  // namespace tb

TB_GUEST_FUNCTION(TraceShot) {
  const uint32_t hand = ctx.r3.u32;
  GuestFrame frame(ctx, TraceFrame::kSize, 10);
  const TraceFrame f(frame.locals());
  auto& shot = View<ShotRecord>(base, f.shot);
  const float origin = ImageFloat(base, kShotOrigin), range = ImageFloat(base, kShotRange);

  // 1. The bullet in view space and the empty hit list.
  slots::ShotEffectTransform.Call(ctx, base, f.shot, f.shot + 12, hand);
  const int32_t item = static_cast<int32_t>(slots::PlayerHandWord.Call(ctx, base, hand));
  shot.item = item;
  shot.depth_limit = ImageFloat(base, kShotFarDepth);
  // Position 0 marks the slot free; the fields not cleared here mean nothing until a hit fills the
  // slot.
  for (ShotHitEntry& e : shot.hits) e.position = 0, e.kind = 0, e.reserved = 0;
  auto& surface = View<ShotSurfaceRecord>(base, f.surface);
  std::memset(&surface, 0, sizeof surface);
  surface.point[0] = origin;
  bool wall = false, surface_hit = false;
  float world_depth = origin;
  int16_t material = 0;
  uint32_t ground_record = 0;
  uint8_t room = 0;

  // 2. The bullet in world space.
  const uint32_t to_world = slots::CurrentPlayerWord4492.Call(ctx, base);
  StorePoint3(base, f.shot + 28, LoadPoint3(base, f.shot));
  slots::MatrixTransformPoint.Call(ctx, base, to_world, f.shot + 28);
  StorePoint3(base, f.shot + 40, LoadPoint3(base, f.shot + 12));
  // The direction is only rotated, because the translation applied to the start point would bend
  // it and spoil its unit length.
  slots::MatrixRotateVector.Call(ctx, base, to_world, f.shot + 40);
  const Point3 ws = LoadPoint3(base, f.shot + 28), wd = LoadPoint3(base, f.shot + 40);
  const Point3 we = along(ws, wd, range);
  Point3 impact = we;

  // 3.-6. Walls and surfaces, only when the way from the body to the muzzle is open.
  const auto& body = View<PositionRecord>(base, slots::GetPlayerBodyObject.Call(ctx, base));
  Store32(base, f.ground, body.triangle.get());
  // If the way from body to muzzle is blocked, the stage tests are skipped: wall and surface_hit
  // stay false and depth_limit stays at kShotFarDepth. The bullet can then still hit drawn things
  // but leaves no impact on the stage.
  if (walk(ctx, base, f.ground, body.x.get(), body.z.get(), ws.x, ws.z) != 0) {
    slots::ClearCollisionResult.Call(ctx, base);
    // This walk goes on from the tile the first one left in the ground word, and a result of 0
    // means it was stopped.
    wall = walk(ctx, base, f.ground, ws.x, ws.z, we.x, we.z) == 0;
    ground_record = Load32(base, f.ground);
    // A walk that ends on no triangle leaves no room to read.
    room = ground_record != 0 ? View<CollisionTile>(base, ground_record).room : 0;

    const uint32_t model = slots::StageModelForMode.Call(ctx, base, Load8(base, kGraphicsMode));
    if (model != 0) {
      slots::CurrentStageRatio.Call(ctx, base);
      // The ratio comes back in f1, so it must be read before another guest call replaces it.
      const float scale = ImageFloat(base, kConstF40) * static_cast<float>(ctx.f1.f64);
      const float inverse = ImageFloat(base, kConstAD8) / scale;
      // The ray test works in the model's own units. Both ends are converted with inverse, and the
      // hit point is brought back with scale; the normal is a direction and is copied unscaled.
      StorePoint3(base, f.ray_start, scaled(ws, inverse));
      StorePoint3(base, f.ray_end, scaled(we, inverse));
      Store32(base, f.material, 0);
      if (slots::RayTestModelLocal.Call(ctx, base, model, f.ray_start, f.ray_end, f.point, f.normal, 0u, 0u,
                                        f.material) != 0) {
        impact = scaled(LoadPoint3(base, f.point), scale);
        for (unsigned c = 0; c < 3; ++c) {
          surface.point[c] = (&impact.x)[c];
          surface.normal[c] = LoadF32(base, f.normal + 4 * c);
        }
        material = static_cast<int16_t>(Load32(base, f.material) & 0xFFFF);
        surface.material = material;
        surface_hit = true;
      }
    }
    if (wall || surface_hit) {
      StorePoint3(base, f.scratch, impact);
      slots::MatrixTransformPoint.Call(ctx, base, slots::CurrentPlayerWord4484.Call(ctx, base), f.scratch);
      // Depth in front of the viewer is negative z in view space, hence the sign. For a wall
      // without a surface hit, impact still holds the far end of the segment.
      world_depth = -LoadF32(base, f.scratch + 8);
      shot.depth_limit = world_depth;
    }
  }
  const float cap = kCappedItem == item ? UnplacedFloat(base, kShotItem23Cap, "kShotItem23Cap",
                                                        "item 23's shots reach nothing and leave no impact")
                                        : ImageFloat(base, kShotItem23Cap);
  // The cap can only shorten the limit, while world_depth keeps the uncapped value for the effects
  // test below. With a wall at 500 and a cap of 300 the limit becomes 300 and effects turns false;
  // with a wall at 200 the limit stays 200 and effects is true.
  if (item == kCappedItem && cap < shot.depth_limit.get()) shot.depth_limit = cap;

  // 8. The drawn things from nearest to farthest.
  for (uint32_t at = Load32(base, kGatheredEnd); at > kGatheredPositions;) {
    at -= 4;
    const uint32_t thing = Load32(base, at);
    if (thing == 0) continue;
    switch (View<PositionRecord>(base, thing).type) {
      case kThingCharacter: ActiveObjectsCallsUp().character_shot_test.Call(ctx, base, thing, f.shot); break;
      case kThingPlayerBody:
        if (another_players_body(ctx, base, thing))
          ActiveObjectsCallsUp().character_shot_test.Call(ctx, base, thing, f.shot);
        break;
      case kThingObject:
      case kThingModelObject:
      case kThingDoor: slots::ShotVersusObject.Call(ctx, base, thing, f.shot); break;
      default: break;
    }
  }

  // 9. The hits in slot order; enough stopping hits end the bullet inside its targets.
  uint32_t stops = 0;
  for (unsigned k = 0; k < kShotHitSlots; ++k) {
    const uint32_t entry = ShotHitAddress(f.shot, k);
    const uint32_t thing = shot.hits[k].position.get();
    if (thing == 0) continue;
    switch (View<PositionRecord>(base, thing).type) {
      case kThingCharacter:
      case kThingPlayerBody: ActiveObjectsCallsUp().character_shot_impact.Call(ctx, base, f.shot, entry); break;
      case kThingObject:
      case kThingModelObject:
      case kThingDoor: CallGuest(ctx, base, slots::ShotHitsObject, {f.shot, entry}); break;
      default: break;
    }
    if (shot.hits[k].stop.get() == 0) continue;
    ++stops;
    const uint32_t limit =
        slots::ItemPropertyFlagByte.Call(ctx, base, static_cast<uint32_t>(shot.item.get())) & 0xFF;
    // Reaching the limit cancels the impact on the stage, but the loop goes on and later slots are
    // still applied. With a limit of 2, one stopping hit leaves the impact standing and the second
    // clears it.
    if (stops >= limit) wall = surface_hit = false;
  }

  // 10. The impact where the bullet ends.
  if (!wall && !surface_hit) return;
  const bool effects = !(item == kCappedItem && world_depth > cap);
  if (surface_hit) {
    impact = LoadPoint3(base, f.surface);
    if (effects && item != kCappedItem) {
      const uint32_t record = Load32(base, kImpactEffectTable + 4 * static_cast<uint32_t>(static_cast<int32_t>(material)));
      if (record == 0)
        UnplacedDataMissing(base, kImpactEffectTable, 4, "kImpactEffectTable",
                            "a shot that stops on a wall leaves no impact effect");
      // A material without a record spawns nothing, as one with no ids.
      const int32_t count = record != 0 ? View<ImpactEffectRecord>(base, record).count.get() : 0;
      // The count must be above 0 before it is used as a divisor. A count of 3 and a random word
      // of 11 pick index 2, the third id byte.
      if (count > 0) {
        const uint32_t index = RandomWord32(ctx, base) % static_cast<uint32_t>(count);
        const uint32_t id = Load8(base, View<ImpactEffectRecord>(base, record).effects + index);
        StorePoint3(base, f.impact, impact);
        ActiveObjectsCallsUp().spawn_impact_effect.Call(ctx, base, f.impact, f.surface + 12, id, room, 0u, 0xFFFFFFFFu,
                                                        0u);
      }
    }
  } else {
    impact = along(ws, wd, range);
  }
  StorePoint3(base, f.impact, impact);
  if (effects) {
    slots::PlayRandomSoundAtPoint.Call(ctx, base, static_cast<int32_t>(item), f.impact,
                                       static_cast<int32_t>(static_cast<int32_t>(surface_hit ? material : 0)));
    Store8(base, f.rooms, room);
    Store8(base, f.rooms + 1, kNoRoom);
    const uint32_t player = static_cast<uint32_t>(slots::GetCurrentPlayerIndex.Call(ctx, base));
    // These arguments lie past the eight register words. They are set after the player index call,
    // which could otherwise overwrite them.
    SetStackArgument(base, ctx, 9, 0xFFFFFFFFu);
    SetStackArgument(base, ctx, 10, 0);
    ActiveObjectsCallsUp().start_explosion.Call(ctx, base, 0u, f.impact, ground_record, kWorldImpactExplosion, 0u,
                                                player, f.rooms, 0u);
  }
  const float pull = UnplacedFloat(base, kShotPullBack, "kShotPullBack", "a shot's mark on a wall sits on its surface");
  // The negative factor moves the point back against the flight: with a pull of 2, an impact at z
  // 50 flying along +z is stored at 48. The player's impact point is set even when effects is
  // false.
  StorePoint3(base, f.impact, along(impact, wd, -pull));
  slots::SetPlayerImpactPoint.Call(ctx, base, f.impact);
  if (effects) {
    ctx.f1.f64 = pull;
    CallGuest(ctx, base, slots::RegisterPendingEntry, {f.impact, 1, room});
  }
}
