// The ten-slot hit list of a traced bullet: a bullet passes any number of
// non-stopping parts but at most its item's number of stopping hits, and an
// ending hit removes every deeper hit. Slots keep the order hits arrived in.
#include <cstring>

#include "active_objects/active_objects.h"
#include "active_objects/shot_hit_list.h"
#include "active_objects/shot_records.h"
#include "game_items/items.h"

using namespace tb;

namespace tb {
namespace {

constexpr int32_t kItemPassesEndingA = 18, kItemPassesEndingB = 20;

bool occupied(const ShotHitEntry& e) { return e.position.get() != 0; }

// Keeps the bullet's stopping hits within its item's limit before a new
// stopping hit at `depth` is stored.
void limit_stopping_hits(PPCContext& ctx, uint8_t* base, ShotRecord& shot, float depth) {
  int32_t count = 0;
  unsigned far_index = 0;
  float maximum = ImageFloat(base, kShotOrigin), previous = maximum;
  for (unsigned k = 0; k < kShotHitSlots; ++k) {
    const ShotHitEntry& e = shot.hits[k];
    if (!occupied(e) || e.stop.get() == 0) continue;
    ++count;
    if (e.depth.get() > maximum) {
      previous = maximum;
      far_index = k;
      maximum = e.depth.get();
    }
  }
  const int32_t limit = static_cast<int32_t>(slots::ItemPropertyFlagByte.Call(ctx, base,
                                                                              static_cast<uint32_t>(shot.item.get())) & 0xFF);
  if (count < limit) {
    if (count == limit - 1 && shot.depth_limit.get() > depth) shot.depth_limit = depth;
    return;
  }
  shot.hits[far_index].position = 0;
  shot.depth_limit = depth > previous ? depth : previous;
  for (ShotHitEntry& e : shot.hits)
    if (occupied(e) && e.stop.get() == 0 && e.depth.get() > previous) e.position = 0;
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(AddShotHit, uint32_t shot_record, uint32_t position, uint32_t, int32_t kind, int32_t reserved,
                         uint32_t surface, uint32_t part, uint32_t special, float depth, uint32_t detail, int32_t stop,
                         uint32_t ending, uint32_t point) {
  ShotRecord& shot = View<ShotRecord>(base, shot_record);
  if (stop != 0) limit_stopping_hits(ctx, base, shot, depth);
  const int32_t item = shot.item.get();
  if (ending != 0 && item != kItemPassesEndingA && item != kItemPassesEndingB) {
    for (ShotHitEntry& e : shot.hits)
      if (occupied(e) && e.depth.get() > depth) e.position = 0;
    shot.depth_limit = depth;
  }
  for (ShotHitEntry& e : shot.hits) {
    if (occupied(e)) continue;
    e.depth = depth;
    e.position = position;
    e.kind = kind;
    e.reserved = reserved;
    std::memcpy(&e.surface, rex::GuestToHost(base, surface), sizeof e.surface);
    e.part = part;
    e.special = special;
    e.detail = detail;
    e.stop = stop;
    for (unsigned c = 0; c < 3; ++c) e.point[c] = LoadF32(base, point + 4 * c);
    return;
  }
}
