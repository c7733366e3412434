// The records of a text layout (lines and tags, 50 and 30 of them inline,
// more through the reallocation hook), the extent, the justification gap,
// the placing of a line, and the text state's save and restore around the
// layout (tag handlers change the live state while measuring).
#include "tb_pch/math_types.h"
#include "text_engine/text_engine.h"
#include "image_constants.h"

namespace {

using namespace tb;

// Records sit 20 bytes apart, the first ones inline and the rest in a separate array that counts
// from 0 again. With 50 inline, record 49 is at inline offset 980 and record 52 is 40 bytes into
// the overflow array. Nothing here checks n, so the caller keeps it below the stored count.
template <typename Record>
uint32_t record_address(const uint8_t* base, uint32_t records, uint32_t n, uint32_t inline_count,
                        uint32_t inline_offset, uint32_t more_offset) {
  if (n < inline_count) return records + inline_offset + 20 * n;
  return Load32(base, records + more_offset) + 20 * (n - inline_count);
}

// Appends a 20-byte record; false when it cannot be stored. A failed growth
// keeps the array and capacity it had, so no later record lands at 0.
bool add_record(PPCContext& ctx, uint8_t* base, uint32_t records, uint32_t record,
                uint32_t inline_count, uint32_t growth, uint32_t inline_offset, uint32_t more_offset,
                uint32_t count_offset, uint32_t capacity_offset) {
  const uint32_t count = Load32(base, records + count_offset);
  uint32_t at;
  if (count < inline_count) {
    at = records + inline_offset + 20 * count;
  } else {
    const uint32_t realloc_hook = Load32(base, kReallocHookWord);
    // Overflow needs both hooks: without the release hook an array could be grown but never given
    // back, so the record is refused.
    if (realloc_hook == 0 || Load32(base, kReleaseHookWord) == 0) return false;
    const uint32_t capacity = Load32(base, records + capacity_offset);
    // The capacity counts overflow slots only. With 50 inline and a growth of 50, the record added
    // at count 50 finds capacity 0 and asks for 50 slots (1000 bytes); the next growth comes at
    // count 100.
    if (count >= capacity + inline_count) {
      const uint32_t grown = capacity + growth;
      const uint32_t array = CallGuestAddress(ctx, base, realloc_hook,
                                              {Load32(base, records + more_offset), grown * 20});
      if (array == 0) return false;
      Store32(base, records + more_offset, array);
      Store32(base, records + capacity_offset, grown);
    }
    at = Load32(base, records + more_offset) + 20 * (count - inline_count);
  }
  text::CopyGuest(base, at, record, 20);
  // The count goes up last, so every refusal above leaves the stored records as they were.
  Store32(base, records + count_offset, count + 1);
  return true;
}

constexpr uint32_t kLinesAt = offsetof(TextRecords, lines);
constexpr uint32_t kTagsAt = offsetof(TextRecords, tags);
constexpr uint32_t kMoreLines = offsetof(TextRecords, more_lines);
constexpr uint32_t kMoreTags = offsetof(TextRecords, more_tags);

}  // namespace

namespace tb::text {

uint32_t LineAddress(const uint8_t* base, uint32_t layout, uint32_t n) {
  // The records start 8 bytes into the layout. This function takes the layout's address, while the
  // add, reset and free routines take the address of the records themselves.
  return record_address<TextLine>(base, layout + 8, n, kInlineLines, kLinesAt, kMoreLines);
}

uint32_t TagAddress(const uint8_t* base, uint32_t layout, uint32_t n) {
  return record_address<TextTagRecord>(base, layout + 8, n, kInlineTags, kTagsAt, kMoreTags);
}

}  // namespace tb::text

// Overflow pointers are overwritten here without a release, so this is for a layout that owns no
// arrays yet. The inline records keep their old bytes; the zero counts alone make them unused.
TB_GUEST_SIGNED_FUNCTION(TextLayoutInit, uint32_t layout_address, uint32_t block) {
  auto& layout = View<TextLayout>(base, layout_address);
  layout.block = block;
  layout.records.more_lines = 0;
  layout.records.more_tags = 0;
  layout.records.line_count = 0;
  layout.records.tag_count = 0;
  layout.records.line_capacity = 0;
  layout.records.tag_capacity = 0;
  layout.kept = ImageFloat(base, kConstA80);
}

TB_GUEST_SIGNED_FUNCTION(TextLayoutResetRecords, uint32_t records) {
  // The fill runs before the overflow pointers are read, so only a pointer outside the filled
  // bytes can still reach the release hook.
  rex::FillBytes(base, records, 0, kLinesAt + sizeof(TextRecords::lines) + sizeof(TextRecords::tags));
  const uint32_t release = Load32(base, kReleaseHookWord);
  for (uint32_t word : {kMoreLines, kMoreTags}) {
    const uint32_t array = Load32(base, records + word);
    if (array != 0 && release != 0) CallGuestAddress(ctx, base, release, {array});
  }
  auto& r = View<TextRecords>(base, records);
  r.more_lines = 0;
  r.more_tags = 0;
  r.line_count = 0;
  r.tag_count = 0;
  r.line_capacity = 0;
  r.tag_capacity = 0;
}

// A pointer is cleared only once its array was released; without the hook it stays. Counts and
// capacities are left alone, so the records need an init or reset before more are added.
TB_GUEST_SIGNED_FUNCTION(TextLayoutFreeOverflow, uint32_t records) {
  for (uint32_t word : {kMoreLines, kMoreTags}) {
    const uint32_t array = Load32(base, records + word);
    const uint32_t release = Load32(base, kReleaseHookWord);
    if (array == 0 || release == 0) continue;
    CallGuestAddress(ctx, base, release, {array});
    Store32(base, records + word, 0);
  }
}

TB_GUEST_SIGNED_FUNCTION(TextLayoutAddLine, uint32_t records, uint32_t line) {
  return add_record(ctx, base, records, line, kInlineLines, 50, kLinesAt, kMoreLines,
                    offsetof(TextRecords, line_count), offsetof(TextRecords, line_capacity));
}

TB_GUEST_SIGNED_FUNCTION(TextLayoutAddTag, uint32_t records, uint32_t tag) {
  return add_record(ctx, base, records, tag, kInlineTags, 30, kTagsAt, kMoreTags,
                    offsetof(TextRecords, tag_count), offsetof(TextRecords, tag_capacity));
}

// Shares the box's unused width among count gaps: a box from 100 to 400 with a 240 wide line and 4
// gaps gives 60 / 4 = 15. A line wider than the box gives a negative gap.
TB_GUEST_SIGNED_FUNCTION(JustifyGapWidth, uint32_t layout_address, uint32_t count, float width) {
  const auto& layout = View<TextLayout>(base, layout_address);
  const auto& s = View<DrawStateBlock>(base, layout.block).state;
  if (s.alignment == 3 && count != 0) {
    const float room = (s.box_right - s.box_left) - width;
    return room / static_cast<float>(count);
  }
  return ImageFloat(base, kConstA80);
}

// Width is that of the widest line, height the sum of all. Spacing is added after the last line
// too: three lines of 10 with a spacing of 2 measure 36. With no lines both results keep their
// zero start.
TB_GUEST_SIGNED_FUNCTION(TextLayoutExtent, uint32_t layout, uint32_t width_out, uint32_t height_out) {
  const float zero = ImageFloat(base, kConstA80);
  const auto& l = View<TextLayout>(base, layout);
  const float spacing = View<DrawStateBlock>(base, l.block).state.line_spacing;
  float width = zero, height = zero;
  for (uint32_t n = 0; n < l.records.line_count; ++n) {
    const auto& line = View<TextLine>(base, text::LineAddress(base, layout, n));
    if (line.width > width) width = line.width;
    height = height + (line.height + spacing);
  }
  StoreF32(base, width_out, width);
  StoreF32(base, height_out, height);
}

TB_GUEST_SIGNED_FUNCTION(PlaceTextLine, uint32_t layout, uint32_t, uint32_t, uint8_t place_left_word, float width,
                         float offset) {
  const auto& l = View<TextLayout>(base, layout);
  auto& s = View<DrawStateBlock>(base, l.block).state;
  const bool place_left = place_left_word != 0;
  switch (s.alignment) {
    case 1:
      if (s.relative_to_pen == 0)
        s.pen_x = ((s.box_right + s.box_left) - width) * ImageFloat(base, kImageHalf);
      else
        s.pen_x = s.box_left - width * ImageFloat(base, kImageCentreFactor);
      break;
    case 2:
      // In a box from 100 to 400, a 120 wide line starts at 280 and ends on the right edge.
      // Relative to the pen, box_left is the anchor the line ends on, so it starts at -20.
      s.pen_x = s.relative_to_pen == 0 ? s.box_right - width : s.box_left - width;
      break;
    case 3:
      // Justified lines start at the left edge, as the widened gaps take up the remaining room.
      s.pen_x = float(s.box_left);
      break;
    default:
      // Without place_left the pen stays where it was, so text can carry on from there.
      if (place_left) s.pen_x = float(s.box_left);
      break;
  }
  // The offset counts from the block's base and not from the previous line, so placing a line
  // twice does not move it further.
  s.line_y = s.base_y + offset;
}

TB_GUEST_SIGNED_FUNCTION(TextStyleAssign, uint32_t dst, uint32_t src) {
  // Members only: the padding bytes of the destination keep what they hold.
  text::CopyGuest(base, dst, src, 418);
  // Bytes 418 and 419 are skipped here, and 461 to 463 by the next copy.
  text::CopyGuest(base, dst + 420, src + 420, 461 - 420);
  text::CopyGuest(base, dst + 464, src + 464, 499 - 464);
}

TB_GUEST_SIGNED_FUNCTION(TextLayoutRestoreState, uint32_t saved) {
  const auto& s = View<SavedTextState>(base, saved);
  const uint32_t block = s.block;
  slots::TextStyleAssign.Call(ctx, base, block + kTextStateOffset, saved + kSavedStateCopy);
  // The earlier flag comes back instead of a plain 0, so a layout run inside another leaves the
  // outer one marked busy.
  View<DrawStateBlock>(base, block).busy = s.busy;
}

TB_GUEST_SIGNED_FUNCTION(LayoutTextBlock, uint32_t layout, uint32_t text) {
  const uint32_t block = View<TextLayout>(base, layout).block;
  GuestFrame frame(ctx, kSavedStateSize);
  // The saved state lives in this call's guest frame, so it has to be restored before the function
  // returns.
  const uint32_t saved = frame.locals();
  auto& s = View<SavedTextState>(base, saved);
  s.block = block;
  text::CopyGuest(base, saved + kSavedStateCopy, block + kTextStateOffset, sizeof(TextState));
  s.busy = View<DrawStateBlock>(base, block).busy;
  // Set only after the old flag is saved; the other way round, the restore would leave the block
  // busy for good.
  View<DrawStateBlock>(base, block).busy = 1;
  View<TextLayout>(base, layout).text = text;
  const uint32_t result = slots::LayoutTextLines.Call(ctx, base, layout);
  slots::TextLayoutRestoreState.Call(ctx, base, saved);
  return result;
}
