// The view effect record: one marker the current player's view draws around
// a followed object, or around a stored origin until the player reaches it.
#include "tb_pch/math_types.h"
#include "core_vector/vector.h"
#include "core_view/view.h"
#include "render_draw/port_hooks.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "tb_pch/guest_calls.h"
#include "render_draw/upper_calls.h"
#include "render_draw/view_effect.h"

namespace {

using namespace tb;

// Two modes share this record: a non-zero object is followed, otherwise the marker sits at origin
// while strength stays above the kConstA80 constant. The fields overlay guest memory, so their
// order and the 24-byte size must not change.
struct ViewEffectRecord {
  be<float> origin[3];  // 0x82F0E824
  be<uint32_t> object;  // 0x82F0E830: its +12 is a position
  be<float> strength;
  be<float> radius;
};
static_assert(sizeof(ViewEffectRecord) == 24);

constexpr uint32_t kFollowedStrength = 0x824203B0;
constexpr uint32_t kPlayerNoEffectWord = 744;
constexpr uint32_t kPlayerPosition = 1460;

ViewEffectRecord& record(uint8_t* base) { return View<ViewEffectRecord>(base, draw::kViewEffectRecord); }

}  // namespace

TB_GUEST_SIGNED_FUNCTION(SetViewEffectWord, uint32_t arg1) { record(base).object = arg1; }
TB_GUEST_SIGNED_FUNCTION(ViewEffectWord) { return record(base).object.get(); }

// Origin and radius keep their values; clearing object and dropping strength to the threshold is
// enough to stop both modes in UpdateViewEffect.
TB_GUEST_SIGNED_FUNCTION(ResetViewEffectState) {
  record(base).object = 0;
  record(base).strength = ImageFloat(base, kConstA80);
}

TB_GUEST_SIGNED_FUNCTION(UpdateViewEffect) {
  const uint32_t player = Load32(base, tb::kCurrentPlayerWord);
  // This test comes first, so while the word is set the origin cannot be reached and ended either.
  if (Load32(base, player + kPlayerNoEffectWord) != 0) return;
  ViewEffectRecord& r = record(base);
  uint32_t position;
  float strength;
  if (r.object != 0) {
    position = r.object + 12;
    // The routine reads at its argument plus kFloatFromRecordOffset, so the offset is taken off
    // first to land on kFollowedStrength itself.
    strength = DrawCallsUp().float_from_record.Call(ctx, base, kFollowedStrength - kFloatFromRecordOffset);
  } else {
    const float k0 = ImageFloat(base, kConstA80);
    if (!(r.strength > k0)) return;
    GuestFrame frame(ctx, 16);
    const uint32_t d = frame.locals();
    for (uint32_t k = 0; k < 3; ++k)
      StoreF32(base, d + 4 * k, r.origin[k] - LoadF32(base, player + kPlayerPosition + 4 * k));
    slots::Vec3Length.Call(ctx, base, d);
    // Reaching the origin ends the effect for good; the radius itself does not.
    if (static_cast<float>(ctx.f1.f64) < static_cast<float>(r.radius)) {
      // Later updates now fail the strength test above, until something stores a larger strength.
      r.strength = k0;
      return;
    }
    // Origin is the record's first field, so the record's address serves as the address of the
    // position.
    position = draw::kViewEffectRecord;
    strength = r.strength;
  }
  const uint32_t camera = slots::CurrentPlayerWord4496.Call(ctx, base);
  const uint32_t second = slots::CurrentPlayerWord4484.Call(ctx, base);
  slots::DrawViewEffectMarker.Call(ctx, base, second, camera, position, strength);
}

TB_GUEST_SIGNED_FUNCTION(FindFlaggedObjectPosition, uint32_t mask) {
  // The walk does not stop at a match, so the last match along the +40 links is the one kept; with
  // no match the record's object stays as it was. What is stored is the list entry p, not the
  // object at its +8, so UpdateViewEffect takes the position from the entry's +12.
  for (uint32_t p = DrawCallsUp().active_list_tail.Call(ctx, base); p != 0; p = Load32(base, p + 40)) {
    if (Load8(base, p) != 1 || Load32(base, p + 32) != 0) continue;
    const uint32_t object = Load32(base, p + 8);
    if (Load8(base, object + 3) != 4 || (Load32(base, object + 128) & mask) == 0) continue;
    record(base).object = p;
  }
}
