// Drawing a laid-out text: the pen moves from line to line, every tag is
// run again in drawing mode at its place, and the plain runs between tags go
// to the font element (or through the drop shadow).
#include <cmath>

#include "consolelib/crt.h"
#include "text_engine/text_engine.h"

namespace {

using namespace tb;

// Walks a laid-out text once from front to back, switching between three steps: moving to the next
// line, running a tag, and drawing the plain run up to whichever of the two comes first.
// DrawTextLayout keeps the position in 16-bit units next to a line index and a tag index, while
// place_line hands a line's width and depth to PlaceTextLine. Tags change the draw state in the
// block, so that state is read again from guest memory at every step.
void place_line(PPCContext& ctx, uint8_t* base, uint32_t layout, uint32_t k, uint32_t after_end) {
  const auto& line = View<TextLine>(base, text::LineAddress(base, layout, k));
  const float width = line.width, offset = line.depth;
  slots::PlaceTextLine.Call(ctx, base, layout, 0u, 0u, static_cast<uint8_t>(after_end), width, offset);
}

}  // namespace

TB_GUEST_FUNCTION(DrawTextLayout) {
  const uint32_t layout = ctx.r3.u32;
  const uint32_t block = View<TextLayout>(base, layout).block;
  const uint32_t text = View<TextLayout>(base, layout).text;
  View<DrawStateBlock>(base, block).busy = 1;
  const uint32_t length = CallGuest(ctx, base, slots::CrtWcslen, {text});
  const uint32_t lines = View<TextLayout>(base, layout).records.line_count;
  const uint32_t tags = View<TextLayout>(base, layout).records.tag_count;
  if (length != 0 && lines != 0) {
    GuestFrame frame(ctx, 16);
    const uint32_t results = frame.locals();
    auto line_start = [&](uint32_t k) {
      return uint32_t(View<TextLine>(base, text::LineAddress(base, layout, k)).start);
    };
    auto tag_start = [&](uint32_t j) {
      return uint32_t(View<TextTagRecord>(base, text::TagAddress(base, layout, j)).start);
    };
    uint32_t i = 0, k = 0, j = 0;
    uint32_t line_end = lines == 1 ? length : line_start(1);
    uint32_t next_tag = tags == 0 ? length : tag_start(0);
    place_line(ctx, base, layout, 0, 0);
    while (i < length) {
      // The line end is tested before the tag, so a tag at the first position of a line runs after
      // base_y has moved down to that line.
      if (i == line_end) {
        auto* s = &View<DrawStateBlock>(base, block).state;
        const float advance = View<TextLine>(base, text::LineAddress(base, layout, k)).height;
        const float a = s->line_height_factor * s->line_spacing;
        // k still names the finished line here. With height 20, factor 1.5, spacing 4 and scale_y
        // 0.5 the pen moves by 1.5 * 4 * 0.5 + 20 = 23.
        const float b = static_cast<float>(std::fma(double(a), double(float(s->scale_y)), double(advance)));
        s->base_y = s->base_y + b;
        const uint32_t callback = View<DrawStateBlock>(base, block).line_callback;
        if (callback != 0) {
          ctx.r4.u64 = View<DrawStateBlock>(base, block).line_callback_argument;
          ctx.f1.f64 = View<DrawStateBlock>(base, block).state.base_y;
          TB_CALL_INDIRECT(callback);
        }
        ++k;
        // A line feed at the break is stepped over so that it never reaches the font element; a
        // wrapped line has none and keeps its first character.
        if (Load16(base, text + 2 * i) == 0x000A) ++i;
        if (k >= lines) break;  // lines beyond the last record: nothing to place
        place_line(ctx, base, layout, k, 1);
        line_end = k + 1 >= lines ? length : line_start(k + 1);
        // A record that starts before the pen (a broken layout) never
        // holds the loop.
        if (line_end < i) line_end = i;
      } else if (i == next_tag) {
        const uint32_t alignment = View<DrawStateBlock>(base, block).state.alignment;
        const uint32_t tag = text::TagAddress(base, layout, j);
        slots::RunMarkupCommand.Call(ctx, base, layout, tag, results, results + 4, results + 8, uint8_t{1});
        // The handler may have changed the alignment in the middle of a line, so the current line
        // is placed again before the next run is drawn.
        if (View<DrawStateBlock>(base, block).state.alignment != alignment)
          place_line(ctx, base, layout, k, 0);
        const uint32_t skip = View<TextTagRecord>(base, tag).length;
        // A record of length 0 still moves the pen by one unit, otherwise the loop would not
        // advance. A tag at 5 with length 7 resumes at 12.
        i += skip == 0 ? 1 : skip;
        ++j;
        next_tag = j >= tags ? length : tag_start(j);
        if (next_tag < i) next_tag = i;
      } else {
        const uint32_t end = next_tag < line_end ? next_tag : line_end;
        const float gap = View<TextLine>(base, text::LineAddress(base, layout, k)).gap;
        const uint32_t count = end > i ? end - i : 0;
        if (count != 0) {
          ctx.f1.f64 = gap;
          if (View<DrawStateBlock>(base, block).state.shadow_on == 0) {
            const uint32_t element = View<DrawStateBlock>(base, block).element;
            text::CallSlot(ctx, base, element, kFontSlotDrawRun,
                           {element, text + 2 * i, count, block + kTextStateOffset,
                            block + kHandlerWordsOffset});
          } else {
            CallGuest(ctx, base, slots::DrawStateDrawShadowedRun, {block, text + 2 * i, count});
          }
        }
        // When neither boundary lies ahead of the pen, the jump to length ends the loop.
        i = end > i ? end : length;
      }
    }
  }
  View<DrawStateBlock>(base, block).busy = 0;
}
