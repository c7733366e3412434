// The entry points through which the game draws and measures text with a
// draw-state block: begin and end of a pass, measure, draw, a run with its
// drop shadow, and the text colour.
#include "consolelib/crt.h"
#include "core_vector/vector.h"
#include "text_engine/text_engine.h"
#include "image_constants.h"

namespace {

using namespace tb;

// Neither block nor element is tested here, so both must be nonzero on entry. The element gets the
// addresses of the text state and the handler words, not copies, so whatever the caller has stored
// in the block at this moment is what the run is drawn with.
void draw_run(PPCContext& ctx, uint8_t* base, uint32_t block, uint32_t chars, uint32_t count,
              float gap) {
  const uint32_t element = View<DrawStateBlock>(base, block).element;
  // The gap travels in the float register f1, outside the argument list, so it has to be set
  // before the call with no other guest call in between.
  ctx.f1.f64 = gap;
  text::CallSlot(ctx, base, element, kFontSlotDrawRun,
                 {element, chars, count, block + kTextStateOffset, block + kHandlerWordsOffset});
}

// A block with no font element (its font did not load) draws and measures
// nothing rather than calling through a table at address 0.
bool has_element(const uint8_t* base, uint32_t block) {
  // The block is tested first, so that no field is read through a block address of 0.
  return block != 0 && View<DrawStateBlock>(base, block).element != 0;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(DrawStateBegin, uint32_t device, uint32_t block) {
  if (!has_element(base, block)) return;
  slots::FontElementBeginDraw.Call(ctx, base, static_cast<uint32_t>(View<DrawStateBlock>(base, block).element), device,
                                   block + kTextStateOffset);
  // Counts the open passes. A block without an element returns earlier both here and in
  // DrawStateEnd, so the two leave the count alone together.
  View<DrawStateBlock>(base, block).depth += 1;
}

TB_GUEST_SIGNED_FUNCTION(DrawStateEnd, uint32_t block) {
  if (!has_element(base, block)) return;
  slots::FontElementEndDraw.Call(ctx, base, static_cast<uint32_t>(View<DrawStateBlock>(base, block).element),
                                 block + kTextStateOffset);
  View<DrawStateBlock>(base, block).depth -= 1;
}

TB_GUEST_SIGNED_FUNCTION(DrawStateMeasureText, uint32_t block, uint32_t text, uint32_t width, uint32_t height) {
  // The caller still gets both results when nothing can be measured: width and height receive the
  // same image constant.
  if (!has_element(base, block)) {
    StoreF32(base, width, ImageFloat(base, kConstA80));
    StoreF32(base, height, ImageFloat(base, kConstA80));
    return;
  }
  // The layout lives in the guest stack frame and is gone when this function returns. Init has to
  // come first because it ties the layout to the block, and the extent can be read only after the
  // text has been laid out.
  GuestFrame frame(ctx, kTextLayoutFrame);
  const uint32_t layout = frame.locals();
  slots::TextLayoutInit.Call(ctx, base, layout, block);
  slots::LayoutTextBlock.Call(ctx, base, layout, text);
  slots::TextLayoutExtent.Call(ctx, base, layout, width, height);
  // Must run while the frame still exists, since the records at layout + 8 are part of it.
  slots::TextLayoutFreeOverflow.Call(ctx, base, layout + 8);
}

TB_GUEST_FUNCTION(DrawStateDrawTextRange) {
  // The arguments are taken out of the registers at once, because the guest calls below reuse
  // them.
  const uint32_t block = ctx.r3.u32, text = ctx.r4.u32;
  const uint32_t start = ctx.r5.u32, end = ctx.r6.u32;
  if (text == 0 || !has_element(base, block)) return;
  // This path builds no layout, so the characters are neither wrapped nor searched for tags.
  if (View<DrawStateBlock>(base, block).busy != 0) {
    // From a tag handler inside a layout or drawing of this block: the
    // characters go straight to the element.
    if (end <= start) return;
    // The count is unsigned, hence the test above: an end of 3 with a start of 5 would wrap round
    // to 4294967294 characters.
    draw_run(ctx, base, block, text, end - start, ImageFloat(base, kConstA80));
    return;
  }
  GuestFrame frame(ctx, kTextLayoutFrame);
  const uint32_t layout = frame.locals();
  slots::TextLayoutInit.Call(ctx, base, layout, block);
  slots::LayoutTextBlock.Call(ctx, base, layout, text);
  CallGuest(ctx, base, slots::DrawTextLayout, {layout});
  slots::TextLayoutFreeOverflow.Call(ctx, base, layout + 8);
}

TB_GUEST_SIGNED_FUNCTION(DrawStateDrawText, uint32_t block, uint32_t text) {
  // The length serves as the end of the range: five characters give 0 to 5, which the busy path
  // turns into a count of 5.
  const uint32_t length = CallGuest(ctx, base, slots::CrtWcslen, {text});
  CallGuest(ctx, base, slots::DrawStateDrawTextRange, {block, text, 0, length});
}

TB_GUEST_FUNCTION(DrawStateDrawShadowedRun) {
  const uint32_t block = ctx.r3.u32, chars = ctx.r4.u32, count = ctx.r5.u32;
  // Read before any call, since f1 is also where guest calls pass and return floats. Both runs use
  // the same gap.
  const float gap = static_cast<float>(ctx.f1.f64);
  auto* b = &View<DrawStateBlock>(base, block);
  // The shadow offset is scaled with the text: an offset of 2 at a scale of 1.5 moves the shadow
  // by 3.
  const float dx = b->state.shadow_dx * b->state.scale_x;
  const float dy = b->state.shadow_dy * b->state.scale_y;
  uint8_t colour[4], shadow[4];
  // Everything the shadow run changes is copied to locals first. The colour is kept as bytes only,
  // as DrawStateSetColourRgba rebuilds the float form from them.
  std::memcpy(colour, b->state.colour_bytes, 4);
  std::memcpy(shadow, b->state.shadow_colour, 4);
  const float pen_x = b->state.pen_x, base_y = b->state.base_y, line_y = b->state.line_y;
  const float box_left = b->state.box_left, box_right = b->state.box_right;
  const uint32_t words[2] = {b->handler_words[0], b->handler_words[1]};

  b->state.drawing_shadow = 1;
  b->state.pen_x = pen_x + dx;
  b->state.base_y = base_y + dy;
  b->state.line_y = line_y + dy;
  // Both box edges move by dx along with the pen, so the box keeps its width and the pen its place
  // within it.
  b->state.box_left = box_left + dx;
  slots::DrawStateSetColourRgba.Call(ctx, base, block, shadow[0], shadow[1], shadow[2], shadow[3]);
  b = &View<DrawStateBlock>(base, block);
  b->state.box_right = box_right + dx;
  // draw_run passes the address of the handler words, so the shadow's words must be stored in that
  // place for the first run.
  b->handler_words[0] = uint32_t(b->shadow_words[0]);
  b->handler_words[1] = uint32_t(b->shadow_words[1]);
  draw_run(ctx, base, block, chars, count, gap);

  b = &View<DrawStateBlock>(base, block);
  // Restoring the pen before the second run undoes any advance made by the shadow run. Nothing is
  // restored after the second run, so an advance made there stays in the block.
  b->state.pen_x = pen_x;
  b->state.base_y = base_y;
  b->state.line_y = line_y;
  b->state.box_left = box_left;
  b->state.drawing_shadow = 0;
  slots::DrawStateSetColourRgba.Call(ctx, base, block, colour[0], colour[1], colour[2], colour[3]);
  b = &View<DrawStateBlock>(base, block);
  b->state.box_right = box_right;
  b->handler_words[0] = words[0];
  b->handler_words[1] = words[1];
  draw_run(ctx, base, block, chars, count, gap);
}

TB_GUEST_SIGNED_FUNCTION(DrawStateSetColourRgba, uint32_t block, uint8_t red, uint8_t green, uint8_t blue,
                         uint8_t alpha) {
  // The order red, green, blue, alpha is also the order in which DrawStateDrawShadowedRun saves
  // and restores the bytes.
  const uint8_t c[4] = {red, green, blue, alpha};
  auto& s = View<DrawStateBlock>(base, block).state;
  for (int i = 0; i < 4; ++i) s.colour_bytes[i] = c[i];
  // The colour is held twice, as bytes and as four scaled floats. Change it through this function
  // so that the two forms agree.
  const float k = ImageFloat(base, kImageByteToUnit);
  slots::Vec4Set.Call(ctx, base, block + kTextStateOffset + uint32_t(offsetof(TextState, colour)),
                      static_cast<float>(c[0]) * k, static_cast<float>(c[1]) * k, static_cast<float>(c[2]) * k,
                      static_cast<float>(c[3]) * k);
}

namespace {

// Runs `run` on the block with inline tags off.
template <typename Run>
void without_tags(uint8_t* base, uint32_t block, Run run) {
  if (block == 0) {
    run();  // a block of 0 draws and measures nothing
    return;
  }
  // The old value is put back rather than a fixed 1, so a block whose tags were already off stays
  // that way.
  const uint8_t tags = View<DrawStateBlock>(base, block).tags_on;
  View<DrawStateBlock>(base, block).tags_on = 0;
  run();
  View<DrawStateBlock>(base, block).tags_on = tags;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(DrawStateDrawPlainText, uint32_t block, uint32_t text) {
  without_tags(base, block, [&] { slots::DrawStateDrawText.Call(ctx, base, block, text); });
}

// The call is made even for a block of 0, so width and height are still written by
// DrawStateMeasureText.
TB_GUEST_SIGNED_FUNCTION(DrawStateMeasurePlainText, uint32_t block, uint32_t text, uint32_t width, uint32_t height) {
  without_tags(base, block, [&] { slots::DrawStateMeasureText.Call(ctx, base, block, text, width, height); });
}
