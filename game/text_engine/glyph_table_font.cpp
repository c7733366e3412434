// The glyph-table font element: construction, its state records and the
// list of style records stepped over time, the character lookup and the
// small glyph and face queries.
#include "core_containers/containers.h"
#include "core_matrix4/matrix4.h"
#include "text_engine/text_engine.h"

namespace {

using namespace tb;

// Returns a copy of the face that the element's current style selects. A style change therefore
// affects the next query, not a face already read.
GlyphFace current_face(const uint8_t* base, uint32_t element) {
  const auto& e = View<GlyphTableFontElement>(base, element);
  return ReadRecord<GlyphFace>(base, Load32(base, e.faces + 4 * uint32_t(e.style)));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(CreateShaderFontElement, uint32_t memory, uint32_t resource) {
  slots::FontElementInit.Call(ctx, base, memory);
  auto& e = View<GlyphTableFontElement>(base, memory);
  // Stored after FontElementInit so that this class's method table replaces whatever the base
  // set-up put there.
  e.table = kGlyphTableFontTable;
  const auto r = ReadRecord<FontResource>(base, resource);
  e.faces = r.styles;
  e.flag = r.flag != 0 ? 1 : 0;
  slots::FontElementSetData.Call(ctx, base, memory, resource);
  e.initial.float80 = ImageFloat(base, kConstAD8);
  e.initial.float84 = ImageFloat(base, kConstA80);
  e.initial.float88 = ImageFloat(base, kConstA80);
  e.initial.word96 = 0;
  e.initial.word100 = 1;
  e.initial.style_list = 0;
  e.initial.first_style = 0;
  // Copies the initial state at +72 over the current one at +24, so the initial fields must all be
  // filled before this line.
  text::CopyGuest(base, memory + 24, memory + 72, 48);
  return memory;
}

// Hands out the address inside the element, not a copy, so writes through it change the element
// directly.
TB_GUEST_SIGNED_FUNCTION(ShaderCurrentState, uint32_t element) { return element + 24; }

TB_GUEST_SIGNED_FUNCTION(ShaderSetCurrentState, uint32_t element,
                         uint32_t state) { text::CopyGuest(base, element + 24, state, 48); }

// The 48 bytes include the style list words, so the given state also decides which records
// ShaderStepStyles will walk.
TB_GUEST_SIGNED_FUNCTION(ShaderSetInitialState, uint32_t element,
                         uint32_t state) { text::CopyGuest(base, element + 72, state, 48); }

// Links the caller's record into the element without copying it, so that memory must stay valid
// while it is listed. rate is left at 0 by the fill, and AnimationTimerUpdate divides by it, so it
// needs a value before the first step.
TB_GUEST_SIGNED_FUNCTION(ShaderAddStyleRecord, uint32_t element, uint32_t record) {
  // Clearing has to come before the append, or it would wipe the list link.
  rex::FillBytes(base, record, 0, sizeof(AnimationTimer));
  slots::LinkedListAppend.Call(ctx, base, element + kGlyphTableStyleList, record);
  auto& r = View<AnimationTimer>(base, record);
  r.phase = ImageFloat(base, kConstA80);
  r.elapsed = ImageFloat(base, kConstA80);
  r.frame = 0;
  r.direction = 1;
  r.mode = 0;
  const uint32_t value = text::CallSlot(ctx, base, element, kFontSlotStyleValue, {element});
  View<AnimationTimer>(base, record).count = static_cast<int32_t>(value);
}

// Steps each record by the elapsed time stored in it and copies its frame to the element's style.
// Later records overwrite earlier ones: frames 1, 4 and 2 leave style 2. An empty list leaves the
// style unchanged.
TB_GUEST_SIGNED_FUNCTION(ShaderStepStyles, uint32_t element) {
  for (uint32_t r = View<GlyphTableFontElement>(base, element).initial.first_style; r != 0;
       r = View<AnimationTimer>(base, r).next) {
    slots::AnimationTimerUpdate.Call(ctx, base, r, float(View<AnimationTimer>(base, r).elapsed));
    View<FontElement>(base, element).style = uint32_t(int32_t(View<AnimationTimer>(base, r).frame));
  }
}

TB_GUEST_FUNCTION(ShaderGlyphLookup) {
  const uint32_t element = ctx.r3.u32, out = ctx.r5.u32;
  const uint16_t c = ctx.r4.u16;
  const auto map = ReadRecord<CharacterMap>(base, View<FontElement>(base, element).data);
  ctx.r3.u64 = 0;
  if (map.two_level != 0) {
    const uint32_t table = map.table;
    const uint32_t missing = slots::PerfectHashLookup.Call(ctx, base, table, c, out);
    // PerfectHashLookup reports success as 0, so its answer is inverted to match the found flag of
    // the other branch.
    ctx.r3.u64 = missing == 0 ? 1 : 0;
    return;
  }
  // The open hash answers through the glyph word too, and by a found flag:
  // as an index alone, glyph 0 would read as "not found".
  const uint32_t n = map.bucket_count;
  // Guards the remainder below against an empty table.
  if (n == 0) return;
  uint32_t h = c % n;
  for (uint32_t probe = 0; probe < map.probe_limit; ++probe) {
    // The step comes before the read, so probing starts one past the remainder: with 8 buckets,
    // character 65 has remainder 1 and tries buckets 2, 3, 4 and so on. The table must be built to
    // the same rule. An unused bucket does not end the search; probe_limit does.
    h = (h + 1) % n;
    const auto bucket = ReadRecord<CharacterBucket>(base, map.buckets + 4 * h);
    if (bucket.character == c) {
      if (out != 0) Store32(base, out, bucket.glyph);
      ctx.r3.u64 = 1;
      return;
    }
  }
}

// The answer is the found flag the lookup leaves in r3, so nothing after the call may change that
// register. The frame supplies a place for the glyph index, which is then dropped.
TB_GUEST_SIGNED_FUNCTION(ShaderHasGlyph, uint32_t element, uint32_t c) {
  GuestFrame frame(ctx, 16);
  CallGuest(ctx, base, slots::ShaderGlyphLookup, {element, c, frame.locals()});
}

// Returns the glyph's signed advance in font units; callers apply scale and spacing themselves.
TB_GUEST_SIGNED_FUNCTION(ShaderCursorMetric, uint32_t cursor_address) {
  const auto& cursor = View<TableGlyphCursor>(base, cursor_address);
  if (cursor.found == 0) {
    return ImageFloat(base, kConstA80);
  }
  const uint32_t glyphs = current_face(base, cursor.element).glyphs;
  return float(int16_t(ReadRecord<TableGlyph>(base, glyphs + 20 * uint32_t(cursor.glyph)).advance));
}

TB_GUEST_SIGNED_FUNCTION(FontMetric0, uint32_t element) {
  return float(int32_t(Load32(base, current_face(base, element).metrics)));
}
TB_GUEST_SIGNED_FUNCTION(FontMetric4, uint32_t element) {
  return float(int32_t(Load32(base, current_face(base, element).metrics + 4)));
}
TB_GUEST_SIGNED_FUNCTION(ShaderStyleMetric, uint32_t element) {
  return float(int32_t(Load32(base, current_face(base, element).metrics + 8)));
}

TB_GUEST_SIGNED_FUNCTION(FontWidthOfW, uint32_t element) {
  GuestFrame frame(ctx, 16);
  Store32(base, frame.locals(), 0);
  const uint32_t found = CallGuest(ctx, base, slots::ShaderGlyphLookup, {element, 0x57, frame.locals()});
  uint32_t g = Load32(base, frame.locals());
  // A missing W, or a glyph index of 255 or more, falls back to the advance of glyph 0.
  if (found == 0 || g >= 255) g = 0;
  return float(int16_t(ReadRecord<TableGlyph>(base, current_face(base, element).glyphs + 20 * g).advance));
}

// Both glyph and following are glyph indices, not characters. A negative first_pair means the
// glyph has no pairs; otherwise it counts two-byte entries, so 3 starts at kerning + 6. Each entry
// is a following glyph and its value, and the result is that unsigned byte, or 0 without a match.
TB_GUEST_SIGNED_FUNCTION(FontKerning, uint32_t element, uint32_t glyph, uint32_t following) {
  const auto face = current_face(base, element);
  const int32_t k = ReadRecord<TableGlyph>(base, face.glyphs + 20 * glyph).first_pair;
  uint32_t result = 0;
  if (k < 0) return result;
  uint32_t p = face.kerning + 2 * uint32_t(k);
  if (p == 0) return result;
  for (;; p += 2) {
    const uint8_t key = Load8(base, p);
    // Tested before the match because 0xFF ends the list; without that entry the scan would run on
    // into other data.
    if (key == 0xFF) return result;
    if (key == following) {
      return Load8(base, p + 1);
    }
  }
  return result;
}

TB_GUEST_SIGNED_FUNCTION(ShaderCharacterList, uint32_t element, uint32_t out, uint32_t capacity) {
  const auto& e = View<GlyphTableFontElement>(base, element);
  const auto map = ReadRecord<CharacterMap>(base, e.data);
  const uint32_t n = std::min<uint32_t>(map.glyph_count, capacity);
  // Clears the full capacity first, so unused entries read as 0: three glyphs in a list of five
  // give three codes and two zeros.
  for (uint32_t i = 0; i < capacity; ++i) Store16(base, out + 2 * i, 0);
  // Reads the first face rather than the current one, so the list does not change with the style.
  const uint32_t glyphs = ReadRecord<GlyphFace>(base, Load32(base, e.faces)).glyphs;
  for (uint32_t i = 0; i < n; ++i)
    Store16(base, out + 2 * i, ReadRecord<TableGlyph>(base, glyphs + 20 * i).character);
}

TB_GUEST_SIGNED_FUNCTION(FontDataWord20, uint32_t element) {
  return uint32_t(ReadRecord<CharacterMap>(base, View<FontElement>(base, element).data).word20);
}

TB_GUEST_SIGNED_FUNCTION(FontDataWord16, uint32_t element) {
  return uint16_t(ReadRecord<CharacterMap>(base, View<FontElement>(base, element).data).word16);
}

// The first argument is not needed, but it must keep its place so that from and to arrive in the
// right registers.
TB_GUEST_SIGNED_FUNCTION(CopyMatrixArgument, uint32_t, uint32_t from, uint32_t to) {
  slots::Matrix4Copy.Call(ctx, base, from, to);
}

TB_GUEST_SIGNED_FUNCTION(EmptyElementMethodA) {}
TB_GUEST_SIGNED_FUNCTION(EmptyElementMethodB) {}

TB_GUEST_SIGNED_FUNCTION(MarkDeviceDirtyBit63, uint32_t element) {
  const uint32_t device = Load32(base, element + 12);
  Store64(base, device, Load64(base, device) | (1ull << 63));
}

// Advances one timer by dt. With a count of 1 the phase moves continuously; otherwise whole frames
// are stepped and the phase follows from the frame. Modes 0 and 1 loop forwards and backwards, 2
// and 3 stop at the end, and 4 swings back and forth. rate must not be zero.
TB_GUEST_SIGNED_FUNCTION(AnimationTimerUpdate, uint32_t t_address, double dt) {
  auto& t = View<AnimationTimer>(base, t_address);
  const float elapsed = static_cast<float>(dt);
  const float lo = ImageFloat(base, kConstA80), hi = ImageFloat(base, kConstAD8);
  t.elapsed = elapsed;
  t.countdown = float(t.countdown) - elapsed;
  const int32_t n = t.count;
  const float rate = t.rate;
  if (n == 1) {
    const float d = elapsed / rate;
    float phase = t.phase;
    switch (uint32_t(t.mode)) {
      // Wrapping restarts at the bound and drops the overshoot: between 0 and 1, 0.95 + 0.1
      // becomes 0, not 0.05.
      case 0: phase = phase + d; if (phase > hi) phase = lo; break;
      case 1: phase = phase - d; if (phase < lo) phase = hi; break;
      case 2: phase = phase + d; if (phase > hi) phase = hi; break;
      case 3: phase = phase - d; if (phase < lo) phase = lo; break;
      case 4:
        phase = std::fmaf(float(int32_t(t.direction)) / rate, elapsed, phase);
        if (phase > hi) {
          phase = hi;
          t.direction = -1;
        } else if (phase < lo) {
          phase = lo;
          t.direction = 1;
        }
        break;
      default: return;
    }
    t.phase = phase;
    return;
  }
  // With two frames, swinging and looping both give 0, 1, 0, 1, so the simpler mode is stored in
  // the record before mode is read.
  if (n == 2 && t.mode == 4u) t.mode = 0;
  const uint32_t mode = t.mode;
  int32_t frame = t.frame;
  // One call moves at most one frame, however large dt is, and the countdown restarts without
  // carrying over the remainder.
  if (mode <= 4 && !(float(t.countdown) > lo)) {
    frame += mode == 4 ? int32_t(t.direction) : (mode == 1 || mode == 3) ? -1 : 1;
    t.countdown = float(n) / rate;
  }
  switch (mode) {
    case 0: if (frame > n - 1) frame = 0; break;
    case 1: if (frame < 0) frame = n - 1; break;
    case 2: if (frame > n - 1) frame = n - 1; break;
    case 3: if (frame < 0) frame = 0; break;
    case 4:
      if (frame > n - 1) {
        // Goes to the frame before the last, so the end frame is not repeated: four frames run 0,
        // 1, 2, 3, 2, 1, 0, 1.
        frame = n - 2;
        t.direction = -1;
      } else if (frame < 0) {
        frame = 1;
        t.direction = 1;
      }
      break;
    default: break;
  }
  t.frame = frame;
  // Maps the first frame to 0 and the last to 1, so frame 2 of 5 gives 0.5. A count of 1 has
  // already returned above, so it cannot cause a division by zero here.
  t.phase = float(frame) / float(n - 1);
}
