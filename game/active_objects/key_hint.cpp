// The hint a refused door gives at the lowest difficulty: a loose key that
// opens it becomes the view effect's target.
#include "world_records/world_records.h"
#include "render_draw/render_draw.h"
#include "stage_objects/object_records.h"
#include "active_objects/key_hint.h"

using namespace tb;

namespace {

constexpr uint8_t kKeyKind = 4;

}  // namespace

// From the tail toward the head, so the match nearest the head is the one
// left stored. The walk is bounded by the pool: a broken chain cannot loop.
TB_GUEST_SIGNED_FUNCTION(MarkKeyHint, uint32_t mask) {
  uint32_t at = Load32(base, kActiveTailWord);
  for (uint32_t steps = 0; at != 0 && steps < kPositionCount; ++steps) {
    const auto& p = View<PositionRecord>(base, at);
    const uint32_t object = p.owner;
    if (p.type == kThingObject && p.parent.get() == 0 && object != 0 &&
        View<ObjectRecord>(base, object).kind == kKeyKind && (View<KeyObjectRecord>(base, object).keys & mask) != 0)
      slots::SetViewEffectWord.Call(ctx, base, at);
    at = p.previous;
  }
}
