// The stage's view range: clip distances, fade and layer values chosen per
// stage and player count from two image tables, and blended between a table
// entry and the next at the request of scripts and the AI.
#include <cmath>
#include <cstring>

#include "core_view/view.h"
#include "players/present_players.h"
#include "world_geometry/room_data.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/stage_settings.h"
#include "world_geometry/view_range.h"
#include "image_constants.h"
#include "render_draw/upper_calls.h"

using namespace tb;

namespace {

// Both tables are walked with this stride, so a DefaultViewEntry must take up as many bytes as a
// ViewRangeEntry.
constexpr uint32_t kViewEntrySize = sizeof(ViewRangeEntry);
constexpr int32_t kAlternateKey = 900;
constexpr int32_t kPlayerIndexKey = 100;
constexpr int32_t kNoSharedEntryStage = 26;
constexpr uint32_t kDefaultStateWord16 = 100000;
// Written over the entry's +48 by the port's fix.
constexpr float kStateFloat20 = 2.0f;

float range_const(const uint8_t* base, uint32_t address) { return ImageFloat(base, address); }

// The first entry whose key is the target, 0 at the key that ends the table.
uint32_t find_range_entry(const uint8_t* base, int32_t target) {
  // The end test comes first, so a target of 0 finds nothing, and among duplicate keys the
  // earliest wins.
  for (uint32_t e = kViewRangeTable;; e += kViewEntrySize) {
    const int32_t key = View<ViewRangeEntry>(base, e).key.get();
    if (key == 0) return 0;
    if (key == target) return e;
  }
}

// The last entry of the stage, else the table's first.
uint32_t find_default_entry(const uint8_t* base, int32_t stage) {
  // The scan runs on after a match, so a later duplicate wins, unlike in find_range_entry. A stage
  // without an entry still gets an address, so SelectStageViewRange reads the result unchecked.
  uint32_t found = kDefaultViewTable;
  for (uint32_t e = kDefaultViewTable; View<DefaultViewEntry>(base, e).key != 0; e += kViewEntrySize)
    if (View<DefaultViewEntry>(base, e).key == static_cast<uint32_t>(stage)) found = e;
  return found;
}

// Writes both colours from the entry's one colour and leaves fade_start and fade_end at whatever
// was there before.
void fill_state_from_default(uint8_t* base, const DefaultViewEntry& d) {
  auto& s = View<ViewRangeState>(base, kViewRangeState);
  for (int k = 0; k < 3; ++k) {
    s.colour1[k] = d.colour[k];
    s.colour2[k] = d.colour[k];
  }
  s.word16 = kDefaultStateWord16;
  s.float20 = range_const(base, kConstADC);
  s.float24 = range_const(base, kConst3CDC);
  s.layer1_on = d.layer1_on;
  s.layer1_value = d.layer1_value.get();
  s.layer1_index = d.layer1_index.get();
  for (int k = 0; k < 3; ++k) s.layer1_colour[k] = d.layer1_colour[k].get();
  s.layer2_on = d.layer2_on;
  s.layer2_value = d.layer2_value.get();
  s.layer2_index = d.layer2_index.get();
  for (int k = 0; k < 3; ++k) s.layer2_colour[k] = d.layer2_colour[k].get();
  s.last_value = d.last_value.get();
}

void fill_state_from_entry(uint8_t* base, const ViewRangeEntry& e) {
  auto& s = View<ViewRangeState>(base, kViewRangeState);
  s.fade_start = e.fade_start.get();
  s.fade_end = e.fade_end.get();
  for (int k = 0; k < 3; ++k) {
    s.colour1[k] = e.colour1[k];
    s.colour2[k] = e.colour2[k];
  }
  s.word16 = e.word44.get();
  s.float20 = kStateFloat20;
  s.float24 = e.float52.get();
  s.layer1_on = e.layer1_on;
  s.layer1_value = static_cast<float>(e.layer1_value.get());
  s.layer1_index = e.layer1_index;
  for (int k = 0; k < 3; ++k) s.layer1_colour[k] = static_cast<float>(e.layer1_colour[k]);
  s.layer2_on = e.layer2_on;
  s.layer2_value = static_cast<float>(e.layer2_value.get());
  s.layer2_index = e.layer2_index;
  for (int k = 0; k < 3; ++k) s.layer2_colour[k] = static_cast<float>(e.layer2_colour[k]);
  s.last_value = static_cast<float>(e.last_value);
}

// S + (T - S) x t in single precision, then the guest's truncation.
int32_t blend_field(float s, float t, float factor) {
  // From 10 to 0 at factor 0.25 the sum is 7.5 and the result 7; from 0 to -10 it is -2.5 and the
  // result -2.
  return view_detail::TruncateToS32(std::fmaf(t - s, factor, s));
}

}  // namespace

TB_GUEST_FUNCTION(SelectStageViewRange) {
  // Both registers are read out first, because the guest calls below work on the same ctx and may
  // overwrite them.
  const int32_t stage = ctx.r3.s32;
  const uint32_t alternate = ctx.r4.u32;
  // The port's fix: index 2 for any count but one, so 1 never occurs.
  const int32_t index = slots::CountPlayers.Call(ctx, base) == 1 ? 0 : 2;
  // These two values stand only on the default path; ApplyViewRangeEntry overwrites both when an
  // entry is found.
  StoreF32(base, kViewCutoffDistance, range_const(base, kConst6484));
  StoreF32(base, kViewFadeStart, range_const(base, kConstA80));

  // Keys are tried from special to general. Stage 5 with two players and alternate set looks for
  // 905, then 205, then the shared 200; with one player it looks for 905, then 5. Stage 26 skips
  // the shared key.
  uint32_t entry = alternate != 0 ? find_range_entry(base, stage + kAlternateKey) : 0;
  if (entry == 0) entry = find_range_entry(base, stage + kPlayerIndexKey * index);
  if (entry == 0 && index > 1 && stage != kNoSharedEntryStage) entry = find_range_entry(base, kPlayerIndexKey * index);

  if (entry != 0) {
    Store32(base, kViewRangeEntry, entry);
    // A blend runs between this entry and its neighbour in the table, so the order of the table's
    // entries decides what a stage blends towards.
    Store32(base, kViewBlendSource, entry);
    Store32(base, kViewBlendTarget, entry + kViewEntrySize);
    slots::ApplyViewRangeEntry.Call(ctx, base, entry);
    return;
  }
  slots::ViewportSetRange.Call(ctx, base, range_const(base, kConst3864), range_const(base, kDefaultFarClip));
  // WithinViewCutoff accepts every point while this is 0, so the cutoff distance set above does
  // not limit it.
  Store32(base, kViewRangeActive, 0);
  fill_state_from_default(base, View<DefaultViewEntry>(base, find_default_entry(base, stage)));
  Store32(base, kViewRangeEntry, 0);
}

// Turns an entry's clip and fade integers into the viewport range, the cutoff and the scene
// parameters. The clip distances must differ, and so must fade_start and fade_end, since d and w
// below are divisors.
TB_GUEST_SIGNED_FUNCTION(ApplyViewRangeEntry, uint32_t at) {
  const float u = range_const(base, kConstAD8);
  // The stage's value comes back in f1, so it is read before another call can replace it.
  TB_CALL(CurrentStageFloat12);
  const float q = u / static_cast<float>(ctx.f1.f64);
  const auto& e = View<ViewRangeEntry>(base, at);
  const float a = static_cast<float>(e.near_clip.get()) * q;
  const float far = static_cast<float>(e.far_clip.get()) * q;
  slots::ViewportSetRange.Call(ctx, base, a, far);
  {
    GuestFrame frame(ctx, 8);
    const uint32_t pair = frame.locals();
    slots::ViewportGetRange.Call(ctx, base, pair);
    // The viewport's pair is scaled by q a second time.
    const auto& range = View<Vec2>(base, pair);
    const float sn = range.x * q;
    const float span = range.y * q - sn;
    const float c = range_const(base, kConst3868);
    const float start = static_cast<float>(e.fade_start.get()) * c;
    StoreF32(base, kViewFadeStartFraction, start);
    // The fade starts a fraction of the way from near to far: with sn 10, span 990 and start 0.5,
    // 505 is stored.
    StoreF32(base, kViewFadeStart, std::fmaf(span, start, sn));
    const float end = static_cast<float>(e.fade_end.get()) * c;
    StoreF32(base, kViewFadeEndFraction, end);
    StoreF32(base, kViewCutoffDistance, std::fmaf(span, end, sn));
  }
  const float start = LoadF32(base, kViewFadeStartFraction);
  const float w = LoadF32(base, kViewFadeEndFraction) - start;
  const float k = range_const(base, kViewFadeWidthScale) / w;
  const float d = far - a;
  StoreF32(base, kViewRangeParams, a);
  StoreF32(base, kViewRangeParams + 4, far);
  // Unlike near and far, this is stored without the q factor; ApplyViewRangeSceneParams reads it
  // in place of the far value when the graphics mode byte is 0.
  StoreF32(base, kViewRangeParams + 8, static_cast<float>(e.second_far.get()));
  const float m = (a + u) * k;
  StoreF32(base, kViewRangeParams + 20, range_const(base, kViewFadeCoeffNear) * (m * far / d));
  const float near_part = (far + u) * k / d;
  const float fade_part = range_const(base, kViewFadeCoeffFar) * (range_const(base, kImageHalf) - start) / w;
  StoreF32(base, kViewRangeParams + 24, range_const(base, kImageByteToUnit) * (near_part + fade_part));
  fill_state_from_entry(base, e);
  Store32(base, kDrawPassStateWord, 0);
  Store32(base, kViewRangeActive, 1);
}

TB_GUEST_FUNCTION(BlendViewRange) {
  const float t = static_cast<float>(ctx.f1.f64);
  const uint32_t source = Load32(base, kViewBlendSource);
  const uint32_t target = Load32(base, kViewBlendTarget);
  // The whole source entry is copied first, so fields that are not mixed below, such as the layers
  // and word44, keep the source's values.
  std::memmove(base + kViewBlendEntry, base + source, kViewEntrySize);
  const auto& s = View<ViewRangeEntry>(base, source);
  const auto& g = View<ViewRangeEntry>(base, target);
  auto& b = View<ViewRangeEntry>(base, kViewBlendEntry);
  const auto mix16 = [&](const be<int16_t>& from, const be<int16_t>& to) {
    return static_cast<int16_t>(blend_field(from.get(), to.get(), t));
  };
  b.near_clip = mix16(s.near_clip, g.near_clip);
  b.far_clip = mix16(s.far_clip, g.far_clip);
  b.fade_start = mix16(s.fade_start, g.fade_start);
  b.fade_end = mix16(s.fade_end, g.fade_end);
  for (int k = 0; k < 3; ++k) {
    // Colour 2 follows colour 1.
    const auto c = static_cast<uint8_t>(blend_field(s.colour1[k], g.colour1[k], t) & 0xF8);
    b.colour1[k] = c;
    b.colour2[k] = c;
  }
  b.second_far = b.far_clip.get();
  // The source and target words stay untouched, so each call mixes anew from the same two entries
  // and t is a position, not a step.
  slots::ApplyViewRangeEntry.Call(ctx, base, kViewBlendEntry);
}

TB_GUEST_SIGNED_FUNCTION(GetViewRangeState) { return kViewRangeState; }

TB_GUEST_SIGNED_FUNCTION(ViewCutoffDistanceSquared) {
  const float v = LoadF32(base, kViewCutoffDistance);
  ctx.f0.f64 = v;
  return v * v;
}

namespace {
// The environment layers draw in the view range's colours.
const tb::UpperRoutineFill fill_view_range_state{tb::DrawCallsUp().view_range_state, tb::slots::GetViewRangeState};
}  // namespace
