// The font element factory: a font resource names its kind by the type
// text at its start; the factory answers the kind's size and builds it in
// place. The base class's own routines, the font resource type test and the
// release hook call.
#include "consolelib/crt.h"
#include "console_d3d/console_d3d.h"
#include "game_pools/pools.h"
#include "text_engine/text_engine.h"
#include "text_engine/upper_calls.h"

namespace {

using namespace tb;

// Used as the count, this lets the comparison run to the end of the texts.
constexpr uint32_t kNoLimit = 0xFFFFFFFFu;

bool same_text(const uint8_t* base, uint32_t a, uint32_t b, uint32_t count) {
  return crt::Strncmp(base, a, b, count) == 0;
}

enum class Kind { kNone, kShader, kMesh, kAtlas };

// The shader and mesh names must match as a whole, but the atlas name just over its first
// atlas_count characters, since more text may follow it. The first match wins.
Kind kind_of(const uint8_t* base, uint32_t name, uint32_t atlas_text, uint32_t atlas_count) {
  if (same_text(base, name, kImageShaderFontName, kNoLimit)) return Kind::kShader;
  if (same_text(base, name, kImageMeshFontName, kNoLimit)) return Kind::kMesh;
  if (same_text(base, name, atlas_text, atlas_count)) return Kind::kAtlas;
  return Kind::kNone;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(FontElementSize, uint32_t name) {
  switch (kind_of(base, name, kImageAtlasFontSizeName, 17)) {
    case Kind::kShader: return kShaderFontSize;
    case Kind::kMesh: return kMeshFontSize;
    case Kind::kAtlas: return kAtlasFontSize;
    case Kind::kNone: break;
  }
  return 0;
}

TB_GUEST_SIGNED_FUNCTION(CreateFontElement, uint32_t name, uint32_t memory) {
  const Kind kind = kind_of(base, name, kImageAtlasFontName, 18);
  // Nothing is built for an unknown kind or without memory. Past this test, the default case below
  // can only be the atlas kind.
  if (kind == Kind::kNone || memory == 0) return 0;
  switch (kind) {
    case Kind::kShader: return slots::CreateShaderFontElement.Call(ctx, base, memory, name);
    case Kind::kMesh: return slots::CreateMeshFontElement.Call(ctx, base, memory, name);
    // The atlas routine gets the text after the 18 characters compared, where the other two get
    // the whole name.
    default: return TextEngineCallsUp().create_atlas_font_element.Call(ctx, base, memory, name + 18);
  }
}

TB_GUEST_SIGNED_FUNCTION(FontElementInit, uint32_t e_address) {
  auto& e = View<FontElement>(base, e_address);
  e.table = kFontElementTable;
  e.data = 0;
  e.style = 0;
  e.device = 0;
}

TB_GUEST_SIGNED_FUNCTION(FontElementSetData, uint32_t element, uint32_t resource) {
  View<FontElement>(base, element).data = ReadRecord<FontResource>(base, resource).data;
}

TB_GUEST_SIGNED_FUNCTION(FontElementDelete, uint32_t element, uint32_t flags) {
  View<FontElement>(base, element).table = kFontElementTable;
  if (flags & 1) slots::GameFree.Call(ctx, base, element);
  // The address is returned even when bit 0 of the flags had the memory freed, so the caller must
  // not use it then.
  return element;
}

TB_GUEST_SIGNED_FUNCTION(MeshFontElementDelete, uint32_t element, uint32_t flags) {
  // The teardown runs while the memory is still there, so it has to precede the free.
  slots::MeshFontElementDestruct.Call(ctx, base, element);
  if (flags & 1) slots::GameFree.Call(ctx, base, element);
  return element;
}

TB_GUEST_SIGNED_FUNCTION(FontElementDestroy, uint32_t element) {
  // With flags of 0, delete routines like the two above tear the element down without freeing it;
  // its memory came from the caller of CreateFontElement.
  text::CallSlot(ctx, base, element, kFontSlotDestroy, {element, 0});
}

TB_GUEST_SIGNED_FUNCTION(FontElementBeginDraw, uint32_t element, uint32_t device, uint32_t state) {
  // The element keeps the device until FontElementEndDraw, which needs it to switch the stencil
  // off.
  View<FontElement>(base, element).device = device;
  if (View<TextState>(base, state).clip_on != 0)
    slots::ApplyTextClipMask.Call(ctx, base, element, state);
  text::CallSlot(ctx, base, element, kFontSlotBeginDraw, {element, state});
}

TB_GUEST_SIGNED_FUNCTION(FontElementEndDraw, uint32_t element, uint32_t state) {
  text::CallSlot(ctx, base, element, kFontSlotEndDraw, {element, state});
  if (View<TextState>(base, state).clip_on != 0)
    CallGuest(ctx, base, slots::D3DDevice_SetRenderState_StencilEnable,
              {View<FontElement>(base, element).device, 0});
  // Cleared last, as the stencil call above still reads it. That call depends on clip_on, which
  // must hold the same value as at FontElementBeginDraw for the two to pair up.
  View<FontElement>(base, element).device = 0;
}

TB_GUEST_SIGNED_FUNCTION(FontResourceTypeTest, uint32_t type, uint32_t found) {
  // Six characters decide whether the type is one of the two kinds. The answer is 1 just when it
  // is and the text at found + 6 differs from the suffix; a foreign type and a matching suffix
  // both give 0.
  if (!same_text(base, type, kImageShaderFontName, 6) && !same_text(base, type, kImageMeshFontName, 6)) {
    return 0;
  }
  return same_text(base, found + 6, kImageFontTypeSuffix, 14) ? 0 : 1;
}

TB_GUEST_SIGNED_FUNCTION(ReleaseThroughHook, uint32_t block) {
  // The hook takes the block where the caller placed it.
  TB_CALL_INDIRECT(Load32(base, kReleaseHookWord));
}

// Answers how far to advance from x to the first stop at least step_base away, with stops counted
// from box_left. With box_left 100, x 155, step_base 10 and tab_width 4, the step is 40 and the
// target 65; t goes 0, 40, 80, and the answer is 25.
TB_GUEST_SIGNED_FUNCTION(NextTabStop, uint32_t, uint32_t, uint32_t, uint32_t state, float x, float step_base) {
  const auto& s = View<TextState>(base, state);
  const float zero = ImageFloat(base, kConstA80);
  const float rel = x - s.box_left;
  const float step = s.tab_width > zero ? step_base * s.tab_width : step_base;
  // A step that is not positive (or NaN), or a pen far off, would never
  // reach a stop: the tab then advances by one space.
  const float target = rel + step_base;
  // The comparisons are negated so that a NaN, which fails them, also leaves here. The bound keeps
  // the loop below to about 65536 steps.
  if (!(step > 0.0f) || !std::isfinite(target) || !(target / step < 65536.0f)) {
    return step_base;
  }
  float t = zero;
  while (t < target) t = t + step;
  return static_cast<float>(t - rel);
}
