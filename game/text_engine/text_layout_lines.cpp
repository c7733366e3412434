// Laying a text out into lines: every character is measured by the block's
// font element, inline tags are parsed and run in measure mode, word wrap
// cuts a line at the last break opportunity that fits, newlines end lines,
// and justified lines get the gap to add at each break character.
#include <algorithm>

#include "consolelib/crt.h"
#include "text_engine/text_engine.h"

namespace {

using namespace tb;

// These characters are counted for justification and dropped at the start of a wrapped line.
// Whether a line may be cut at one is decided by CanBreakBefore, not here. The newline is left out
// on purpose of the loops that skip these: it must be seen as a line end.
bool is_break_character(uint16_t c) {
  return c == 0x0009 || c == 0x000D || c == 0x0020 || c == 0x3000 || c == 0x00A0;
}

// Returns b when the values are equal or either is NaN, where std::max would return a.
float max_of(float a, float b) { return a > b ? a : b; }

// The line being built. x is the width so far, counted from the line's start and not from the
// screen. The break_ values are a snapshot taken just before the break character, and they count
// only while break_index is greater than start.
struct Running {
  uint32_t start = 0;
  float x = 0, height = 0, depth = 0, ascent = 0;
  uint32_t breaks = 0;  // break characters on the line
  // The last break opportunity.
  uint32_t break_index = 0;
  float break_x = 0, break_height = 0, break_depth = 0, break_advance = 0;
};

// Works on one layout through guest addresses. Run takes the text item by item, an item being a
// character or a whole tag, and Measure and RunTag both leave an item's advance, height and depth
// in the same three floats, so wrapping treats them alike.
class LineLayout {
 public:
  LineLayout(PPCContext& ctx, uint8_t* base, uint32_t layout)
      : ctx_(ctx), base_(base), layout_(layout) {
    const auto& l = View<TextLayout>(base, layout);
    block_ = l.block;
    text_ = l.text;
    zero_ = ImageFloat(base, kConstA80);
  }

  uint32_t Run() {
    // Done before the tests for missing or empty text, so such a text leaves no records of an
    // earlier layout behind and still returns 1.
    slots::TextLayoutResetRecords.Call(ctx_, base_, layout_ + 8);
    if (text_ == 0) return 1;
    length_ = CallGuest(ctx_, base_, slots::CrtWcslen, {text_}) & 0xFFFF;
    if (length_ == 0) return 1;
    // The four areas share 128 bytes. The name buffer runs from 64 to the end, 32 units with its
    // terminator, so kTagNameKept may not exceed 31.
    GuestFrame frame(ctx_, 128);
    results_ = frame.locals();     // three floats
    words_ = frame.locals() + 16;  // the parser's four words
    record_ = frame.locals() + 32; // a 20-byte line or tag record
    name_ = frame.locals() + 64;   // the tag name, 32 units

    line_ = Running{};
    line_.x = line_.height = line_.depth = line_.ascent = zero_;
    const auto& s = state();
    // Only the first line with alignment 0 starts at the pen. StartLine puts the later ones at the
    // left edge of the box.
    start_x_ = s.alignment == 0 ? float(s.pen_x) : float(s.box_left);
    width_ = available(start_x_);
    // With tags off, open stays 0, which matches no character before the terminator, so tag
    // characters are measured as plain text.
    uint16_t open = 0, close = 0;
    if (block().tags_on != 0) {
      open = Load16(base_, kImageTagOpen);
      close = Load16(base_, kImageTagClose);
    }
    bool sequence = false;

    uint32_t i = 0;
    while (i < length_) {
      // Cleared for each item, so a result that is not written counts as zero and not as the
      // previous item's size.
      for (int k = 0; k < 3; ++k) StoreF32(base_, results_ + 4 * k, zero_);
      const uint16_t c = at(i);
      const uint32_t item = i;
      uint32_t next = i + 1;
      bool is_tag = false;
      if (c == open || sequence) {
        is_tag = true;
        if (!RunTag(i, close, sequence, next)) return 0;
      } else {
        Measure(c);
        NoteBreak(i, c);
      }
      const float r1 = result(0), r2 = result(1), r3 = result(2);
      // Ascent and depth grow separately, so a line can be taller than each of its items: height
      // 20 with depth 5, then 18 with depth 8, gives ascent 15 and line height 23.
      line_.ascent = max_of(line_.ascent, r2 - r3);
      if (!is_tag && c == 0x000A) {
        line_.height = max_of(line_.height, r3 + line_.ascent);
        if (!Append(line_.x, line_.height, line_.depth, line_.breaks)) return 0;
        // The new line starts at the newline itself. In "ab\n" the second line starts at 2, below
        // the length of 3, so the closing newline still yields an empty last line.
        StartLine(item, zero_, zero_, zero_, zero_);
        i = next;
        continue;
      }
      // An item that fits exactly stays. The wrap flag is read again for each item, so a change
      // made by a tag handler applies at once.
      if (state().wrap != 0 && line_.x + r1 > width_) {
        if (!Cut(item, next, r1, r2, r3, i)) return 0;
        continue;
      }
      line_.height = max_of(line_.height, r3 + line_.ascent);
      line_.depth = max_of(line_.depth, r3);
      line_.x = line_.x + r1;
      i = next;
    }
    // The last line is written directly and not through Append, so it gets no justification gap.
    if (line_.start < length_) {
      WriteRecord(line_.start, line_.x, line_.height, zero_, line_.depth);
      slots::TextLayoutAddLine.Call(ctx_, base_, layout_ + 8, record_);
    }
    return 1;
  }

 private:
  // Looked up at each use, because tag handlers run in the middle of the layout and may alter the
  // block.
  DrawStateBlock& block() { return View<DrawStateBlock>(base_, block_); }
  TextState& state() { return block().state; }
  uint16_t at(uint32_t i) const { return Load16(base_, text_ + 2 * i); }
  float result(int k) const { return LoadF32(base_, results_ + 4 * k); }

  float available(float x) {
    return slots::TextAvailableWidth.Call(ctx_, base_, block_, x);
  }

  void Measure(uint16_t c) {
    const uint32_t element = block().element;
    const uint32_t state_at = block_ + kTextStateOffset;
    // A tab's advance depends on where it stands, so the tab stop search gets the line's start
    // plus its width so far. The height result keeps the zero stored by Run, so a tab adds width
    // but no height.
    if (c == 0x0009) {
      text::CallSlot(ctx_, base_, element, kFontSlotSpaceAdvance, {element});
      const float space = static_cast<float>(ctx_.f1.f64);
      slots::NextTabStop.Call(ctx_, base_, element, 0u, 0u, state_at, static_cast<float>(start_x_ + line_.x), space);
      StoreF32(base_, results_, static_cast<float>(ctx_.f1.f64));
      StoreF32(base_, results_ + 8, zero_);
      return;
    }
    text::CallSlot(ctx_, base_, element, kFontSlotMeasure,
                   {element, c, state_at, block_ + kMeasureTableOffset, results_, results_ + 4,
                    results_ + 8});
  }

  void NoteBreak(uint32_t i, uint16_t c) {
    const float r1 = result(0);
    const bool breaking = is_break_character(c);
    // Runs before the item is added to the line, so break_x is the width without it. A space that
    // itself overflows can thus be the break.
    if (state().wrap != 0 && r1 != 0.0f &&
        slots::CanBreakBefore.Call(ctx_, base_, text_ + 2 * i, text_, uint32_t(state().break_flags)) != 0) {
      line_.break_index = i;
      line_.break_x = line_.x;
      line_.break_height = line_.height;
      line_.break_depth = line_.depth;
      // A break character disappears at the cut, so its advance is remembered for Cut to subtract.
      // Any other character moves to the next line whole, with nothing to subtract.
      line_.break_advance = breaking ? r1 : zero_;
    }
    if (breaking) ++line_.breaks;
  }

  // Parses the tag at i, runs its handler in measure mode and records it;
  // `next` gets the index after the tag.
  bool RunTag(uint32_t i, uint16_t close, bool& sequence, uint32_t& next) {
    const uint32_t p = CallGuest(ctx_, base_, slots::ParseMarkupTag,
                                 {text_ + 2 * i, words_, words_ + 4, words_ + 8, words_ + 12});
    if (p == 0) return false;
    uint32_t end = p;
    // The bound is tested before the load. For a tag at 3 whose close character is at 8, next
    // becomes 9 and the length 6. Without a close character next is 8, and that character starts
    // another tag without an opening one.
    if (p < text_ + 2 * length_ && Load16(base_, p) == close) {
      end = p + 2;
      sequence = false;
    } else {
      sequence = true;  // the next character starts another tag
    }
    // A parser that stops where it started (a close character the parser
    // does not know) still moves the layout on.
    if (end <= text_ + 2 * i) end = text_ + 2 * i + 2;
    next = std::min((end - text_) / 2, length_);

    const uint32_t name = Load32(base_, words_), name_length = Load32(base_, words_ + 4);
    const uint32_t kept = std::min(name_length, kTagNameKept);
    // The parser gives the name as address and length, while the lookup gets an address only, so a
    // terminated copy is made. Longer names are cut to kTagNameKept units.
    for (uint32_t k = 0; k < kept; ++k) Store16(base_, name_ + 2 * k, Load16(base_, name + 2 * k));
    Store16(base_, name_ + 2 * kept, 0);
    const uint32_t handler = slots::FindMarkupCommand.Call(ctx_, base_, name_);

    auto& tag = View<TextTagRecord>(base_, record_);
    tag.start = i;
    tag.length = (next - i) & 0x7FFF;
    tag.handler = handler;
    tag.argument = Load32(base_, words_ + 8);
    tag.argument_length = Load32(base_, words_ + 12);
    // The handler writes to the same floats as Measure, which gives the tag its size on the line.
    slots::RunMarkupCommand.Call(ctx_, base_, layout_, record_, results_, results_ + 4, results_ + 8, uint8_t{0});
    slots::TextLayoutAddTag.Call(ctx_, base_, layout_ + 8, record_);
    return true;
  }

  void WriteRecord(uint32_t start, float width, float height, float gap, float depth) {
    auto& line = View<TextLine>(base_, record_);
    line.start = start;
    line.width = width;
    line.height = height;
    line.gap = gap;
    line.depth = depth;
  }

  // Uses line_.start, so it must be called before StartLine replaces the line.
  bool Append(float width, float height, float depth, uint32_t breaks) {
    const float gap = slots::JustifyGapWidth.Call(ctx_, base_, layout_, breaks, width);
    WriteRecord(line_.start, width, height, gap, depth);
    return slots::TextLayoutAddLine.Call(ctx_, base_, layout_ + 8, record_) != 0;
  }

  void StartLine(uint32_t start, float x, float height, float depth, float ascent) {
    line_ = Running{};
    line_.start = start;
    line_.break_index = start;
    line_.x = x;
    line_.height = height;
    line_.depth = depth;
    line_.ascent = ascent;
    line_.break_x = line_.break_height = line_.break_depth = line_.break_advance = zero_;
    // The available width depends on the start, so both are renewed together.
    start_x_ = state().box_left;
    width_ = available(start_x_);
  }

  // The item at `item` (ending before `next`) does not fit: the line ends.
  bool Cut(uint32_t item, uint32_t next, float r1, float r2, float r3, uint32_t& i) {
    float width, height, depth, carried;
    uint32_t break_index;
    uint32_t breaks = line_.breaks;
    // Take "aa bb" in a width of 40, letters 10 and space 5, with the break noted at the space.
    // The last b reaches 45, so the line ends at 20, and 45 - 20 - 5 = 20 is carried, the width of
    // "bb". The space no longer counts for justification.
    if (line_.break_index > line_.start) {
      width = line_.break_x;
      height = line_.break_height;
      depth = line_.break_depth;
      carried = (line_.x + r1) - line_.break_x;
      if (is_break_character(at(line_.break_index))) {
        carried = carried - line_.break_advance;
        --breaks;
      }
      break_index = line_.break_index;
    } else if (item == line_.start) {
      // Alone and still too wide: the item keeps a line of its own.
      width = r1;
      height = max_of(r3 + line_.ascent, line_.height);
      depth = max_of(r3, line_.depth);
      carried = zero_;
      break_index = next;
    } else {
      // No earlier break is available, so the line is cut right before the item, which opens the
      // next line.
      width = line_.x;
      height = line_.height;
      depth = line_.depth;
      carried = r1;
      break_index = item;
    }
    if (!Append(width, height, depth, breaks)) return false;
    while (break_index < length_ && is_break_character(at(break_index))) ++break_index;
    if (carried < 0.0f) carried = zero_;
    StartLine(break_index, carried, r2, r3, r2 - r3);
    i = std::max(next, break_index);
    // A newline directly after the cut is taken as the start of this new line and stepped over.
    // Left for Run, it would end the line again and add an empty one.
    if (break_index < length_ && at(break_index) == 0x000A) i = break_index + 1;
    return true;
  }

  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t layout_, block_ = 0, text_ = 0, length_ = 0;
  uint32_t results_ = 0, record_ = 0, name_ = 0, words_ = 0;
  float zero_ = 0, start_x_ = 0, width_ = 0;
  Running line_;
};

}  // namespace

TB_GUEST_SIGNED_FUNCTION(LayoutTextLines, uint32_t layout) { return LineLayout(ctx, base, layout).Run(); }
