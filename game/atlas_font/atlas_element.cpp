// The atlas font element: its constructor (which loads the shared atlas
// once), its glyph cursor look-ups and small methods, the glyph preload,
// and the atlas glyphs' shaders.
#include "atlas_font/atlas_font.h"
#include "consolelib/completions.h"
#include "consolelib/crt.h"
#include "render_device/render_device.h"
#include "text_engine/upper_calls.h"
#include "rex/guest_support.h"
#include "rex/logging.h"

namespace {

using namespace tb;

constexpr uint32_t kNameLimit = 4096;

auto log() { return rex::GetLogger("font"); }

// Characters from 0x3000 up use the pack byte at +2 and the rest the one at +1. Without a
// definition the no-pack value keeps the look-up key well formed.
uint32_t pack_for(const uint8_t* base, uint32_t definition, uint32_t c) {
  if (definition == 0) return kNoFontPack;
  return Load8(base, definition + (c >= 0x3000 ? 2 : 1));
}

// strcspn over the guest separator set, bounded.
uint32_t span_to_separator(const uint8_t* base, uint32_t s) {
  for (uint32_t i = 0; i < kNameLimit; ++i) {
    const uint8_t c = Load8(base, s + i);
    if (c == 0) return i;
    // The separator set ends at a zero byte or after 64 entries.
    for (uint32_t k = 0; k < 64; ++k) {
      const uint8_t sep = Load8(base, kAtlasSeparators + k);
      if (sep == 0) break;
      if (sep == c) return i;
    }
  }
  // This value tells the caller that neither a separator nor the end was found within the limit.
  return kNameLimit;
}

// atoi of a guest string, bounded.
int32_t decimal_at(const uint8_t* base, uint32_t s) {
  uint32_t i = 0;
  while (i < 64 && (Load8(base, s + i) == ' ' || Load8(base, s + i) == '\t')) ++i;
  bool negative = false;
  // The index moves past either sign, but only a minus sets the flag.
  if (Load8(base, s + i) == '-' || Load8(base, s + i) == '+') negative = Load8(base, s + i++) == '-';
  int64_t v = 0;
  // At most ten digits are read, so the 64-bit sum cannot overflow; the final cast cuts it to 32
  // bits. A text of " -12x" gives -12.
  for (uint32_t k = 0; k < 10; ++k, ++i) {
    const uint8_t c = Load8(base, s + i);
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
  }
  return static_cast<int32_t>(negative ? -v : v);
}

}  // namespace

// Points the cursor at a character and returns 1 only if its glyph can be drawn now. It only looks
// and requests nothing; RequestGlyphs does that.
TB_GUEST_SIGNED_FUNCTION(GlyphLookupFind, uint32_t arg1, uint32_t arg2) {
  const uint32_t cursor = arg1, c = arg2 & 0xFFFF;
  auto& cur = View<AtlasGlyphCursor>(base, cursor);
  const uint32_t definition = View<AtlasFontElement>(base, cur.element).definition;
  // Character and pack are recorded even if the look-up fails, so the cursor describes the last
  // character asked for.
  cur.character = uint16_t(c);
  cur.pack = uint8_t(pack_for(base, definition, c));
  const uint32_t atlas = Load32(base, kGlyphAtlasWord);
  uint32_t slot = 0;
  if (atlas != 0 && definition != 0) {
    GuestFrame frame(ctx, 16);
    Store32(base, frame.locals(), GlyphKeyWord(c, cur.pack));
    slot = slots::PeekGlyphSlot.Call(ctx, base, atlas, frame.locals());
  }
  // A slot that is still waiting for its header is stored too, although 0 is returned. The drawing
  // code therefore checks that state again.
  View<AtlasGlyphCursor>(base, cursor).slot = slot;
  if (slot == 0 || Load8(base, slot) == kSlotAwaitingHeader) {
    return 0;
  }
  // The second pack's scale serves the wide characters.
  View<AtlasGlyphCursor>(base, cursor).scale =
      LoadF32(base, definition + ((c & 0xF000) >= 0x3000 ? 8 : 4));
  return 1;
}

// Bearing, width and trailing space are added as integers and then scaled: 1, 8 and 1 at a scale
// of 0.5 give 5.
TB_GUEST_SIGNED_FUNCTION(GlyphLookupAdvance, uint32_t cur_address) {
  const auto& cur = View<AtlasGlyphCursor>(base, cur_address);
  if (cur.slot == 0) {
    return LoadF32(base, kConstA80);
  }
  const auto& s = View<GlyphSlot>(base, cur.slot);
  const float sum = float(int(s.bearing) + int(s.width) + int(s.trailing));
  return float(sum * float(cur.scale));
}

TB_GUEST_SIGNED_FUNCTION(FontConstantScale) { return LoadF32(base, kConstAD8); }

// Loads the definitions and creates the one shared atlas. Its global word is set last, so after a
// failure it is still 0 and a later call tries again.
TB_GUEST_SIGNED_FUNCTION(LoadGlyphAtlas, uint32_t name, uint32_t length) {
  if (Load32(base, kGlyphAtlasWord) != 0) return;
  // The name comes from font data: one that does not fit is refused.
  if (length >= kAtlasNameBuffer) {
    log()->error("Font definitions name of {} characters refused (at most {})", length,
                 kAtlasNameBuffer - 1);
    Store8(base, kGlyphAtlasFailedByte, 1);
    return;
  }
  GuestFrame frame(ctx, kAtlasNameBuffer);
  const uint32_t buffer = frame.locals();
  // If the name ends early, the rest of the buffer is zeroed.
  for (uint32_t i = 0; i < length; ++i) {
    const uint8_t c = Load8(base, name + i);
    Store8(base, buffer + i, c);
    if (c == 0) {
      rex::FillBytes(base, buffer + i, 0, length - i);
      break;
    }
  }
  // Stays inside the buffer because longer names were refused above.
  Store8(base, buffer + length, 0);
  if (static_cast<int32_t>(CallGuest(ctx, base, slots::LoadFontDefinitions, {buffer})) < 0) {
    Store8(base, kGlyphAtlasFailedByte, 1);
    return;
  }
  // Device, size and cell are read after the definitions have loaded, so whatever that load stores
  // in these words is what the atlas is made with.
  const uint32_t device = Load32(base, kRenderDeviceWord);
  const uint32_t size = Load32(base, kAtlasSizeWord), cell = Load32(base, kAtlasCellWord);
  const uint32_t atlas = slots::CreateGlyphAtlas.Call(ctx, base, size, size, device, cell, cell);
  if (atlas == 0) {
    // The definitions are already loaded at this point, so their data is released when the atlas
    // cannot be made.
    slots::ReleaseNamedData.Call(ctx, base);
    Store8(base, kGlyphAtlasFailedByte, 1);
    return;
  }
  CallGuest(ctx, base, slots::SetCurrentGlyphCache, {device, atlas});
  Store32(base, kGlyphAtlasWord, atlas);
}

// Sets up the base element, makes sure the shared atlas has been tried, and looks up the font id
// that follows the separator. The element is returned even without a definition; the found flag
// tells the two cases apart.
TB_GUEST_SIGNED_FUNCTION(CreateAtlasFontElement, uint32_t element, uint32_t suffix) {
  slots::FontElementInit.Call(ctx, base, element);
  auto& e = View<AtlasFontElement>(base, element);
  // Must follow the base initialisation, so that the atlas table is the one left in place.
  e.base.table = kAtlasElementTable;
  e.height = LoadF32(base, kConstA80);
  e.found = 0;
  e.definition = 0;
  e.height_cached = 0;
  const uint32_t length = span_to_separator(base, suffix);
  if (Load32(base, kGlyphAtlasWord) == 0) slots::LoadGlyphAtlas.Call(ctx, base, suffix, length);
  // Without a separator there is no font id.
  uint32_t definition = 0;
  const uint32_t defs = Load32(base, kFontDefinitionsWord);
  // Both the separator and the character after it must be there, so the number read at length + 2
  // starts no later than the string's terminator.
  if (length < kNameLimit && Load8(base, suffix + length) != 0 && Load8(base, suffix + length + 1) != 0 &&
      defs != 0) {
    // The id begins two characters after the name's end, and only its low byte is kept: 300 looks
    // up 44.
    const uint32_t id = uint32_t(decimal_at(base, suffix + length + 2)) & 0xFF;
    const uint32_t node = guest_map::Find(base, defs, id);
    definition = node ? node + guest_map::kNodeValue : 0;
  }
  auto& done = View<AtlasFontElement>(base, element);
  done.definition = definition;
  done.found = definition != 0;
  return element;
}

// A glyph that is still waiting for its header counts as missing here.
TB_GUEST_SIGNED_FUNCTION(AtlasHasGlyph, uint32_t element, uint32_t c) {
  GuestFrame frame(ctx, 16);
  const uint32_t cursor = MakeAtlasGlyphCursor(base, frame, element);
  return slots::GlyphLookupFind.Call(ctx, base, cursor, c) & 0xFF;
}

// The advance is returned in f1. On a hit GlyphLookupAdvance has already put it there, so the
// early return must not touch that register.
TB_GUEST_FUNCTION(AtlasSpaceAdvance) {
  GuestFrame frame(ctx, 16);
  const uint32_t cursor = MakeAtlasGlyphCursor(base, frame, ctx.r3.u32);
  if ((slots::GlyphLookupFind.Call(ctx, base, cursor, 32u) & 0xFF) == 1) {
    slots::GlyphLookupAdvance.Call(ctx, base, cursor);
    return;
  }
  ctx.f1.f64 = LoadF32(base, kConstB88);
}

// Unbinds the two texture stages that the begin-draw step bound, with the same pending masks.
TB_GUEST_SIGNED_FUNCTION(AtlasEndDraw, uint32_t element) {
  CallGuest(ctx, base, slots::D3DDevice_SetTexture, {Load32(base, element + 12), 0, 0, 0x80000000u});
  CallGuest(ctx, base, slots::D3DDevice_SetTexture, {Load32(base, element + 12), 1, 0, 0x40000000u});
}

// Requests a text's glyphs and waits until they have slots, for a limited number of rounds. It
// returns nothing, so a caller can't tell a full load from a wait that ran out.
TB_GUEST_SIGNED_FUNCTION(GlyphCacheFontWaitForGlyphs, uint32_t element, uint32_t text) {
  GuestFrame frame(ctx, 2 * kPreloadUnits + 16);
  const uint32_t buffer = frame.locals(), key = buffer + 2 * kPreloadUnits;
  CallGuest(ctx, base, slots::CrtWcsncpy, {buffer, text, kPreloadUnits - 1});
  // The copy leaves no terminator when the text fills it, and the check below relies on finding
  // one. Longer text is cut here.
  Store16(base, buffer + 2 * (kPreloadUnits - 1), 0);
  const uint32_t definition = View<AtlasFontElement>(base, element).definition;
  for (uint32_t round = 0; round < kPreloadRounds; ++round) {
    const uint32_t atlas = Load32(base, kGlyphAtlasWord);
    slots::RequestGlyphs.Call(ctx, base, atlas, buffer, definition);
    slots::PumpGlyphStreaming.Call(ctx, base);
    // Sleeps 10 milliseconds in an alertable wait, so completion callbacks queued to this thread
    // can run between rounds.
    CallGuest(ctx, base, slots::SystemSleepEx, {10, 1});
    uint32_t i = 0;
    for (; i < kPreloadUnits; ++i) {
      const uint32_t c = Load16(base, buffer + 2 * i);
      // Reaching the terminator means that no character before it lacked a slot. An empty text
      // also gets here, after one round.
      if (c == 0) return;
      Store32(base, key, GlyphKeyWord(c, pack_for(base, definition, c)));
      // The first character without a slot ends the check, and the next round asks for the text
      // again.
      if (slots::PeekGlyphSlot.Call(ctx, base, Load32(base, kGlyphAtlasWord), key) == 0) break;
    }
  }
}

// The shaders are made once and kept: the begin-draw slot calls this on
// every draw.
TB_GUEST_SIGNED_FUNCTION(CreateAtlasShaders) {
  const uint32_t pixel = kAtlasShaderGlobals, vertex = pixel + 4, declaration = pixel + 8;
  // The three handles are tested separately, so one whose creation gave 0 is tried again on the
  // next draw while the others are kept.
  if (Load32(base, declaration) == 0)
    Store32(base, declaration, CallGuest(ctx, base, slots::D3DDevice_CreateVertexDeclaration, {kAtlasElements}));
  if (Load32(base, vertex) == 0)
    Store32(base, vertex, CallGuest(ctx, base, slots::D3DDevice_CreateVertexShader, {kAtlasVertexFunction}));
  if (Load32(base, pixel) == 0)
    Store32(base, pixel, CallGuest(ctx, base, slots::D3DDevice_CreatePixelShader, {kAtlasPixelFunction}));
}

namespace {
// The text engine's factory and start-up reach the atlas kind through these.
const tb::UpperRoutineFill fill_atlas_element{tb::TextEngineCallsUp().create_atlas_font_element,
                                              tb::slots::CreateAtlasFontElement};
const tb::UpperRoutineFill fill_atlas_shaders{tb::TextEngineCallsUp().create_atlas_shaders,
                                              tb::slots::CreateAtlasShaders};
}  // namespace
