// The timed message: one boxed line of text that stays for its time, then,
// when posted with hold, until A, B or START is held on any pad.
#include <cmath>
#include <cstdint>

#include "tb_pch/math_types.h"
#include "render_front/render_front.h"
#include "render_front/texture_pick.h"
#include "render_immediate/render_immediate.h"
#include "render_text/render_text.h"
#include "image_constants.h"
#include "render_text/upper_calls.h"
#include "render_text/text_bank.h"
#include "render_text/timed_message.h"

namespace {

using namespace tb;

// Three bits tested together with an AND, so one of the buttons alone is enough.
constexpr uint32_t kReleaseButtons = 0x3010;
constexpr uint32_t kPadCount = 4;

// Hands out a live view of the one record in guest memory, so a write through it is seen by the
// next caller at once.
TimedMessageRecord& message(uint8_t* base) { return View<TimedMessageRecord>(base, kTimedMessage); }

// The layout's seven results and the text chain's four handles.
struct BodyLocals {
  // The order is fixed by use: result i lies at byte 4 * i, and out(i) reads it by that index. The
  // handles follow at byte 28.
  uint32_t out[7];  // box x, box y, box width, box height, text x, text y, icon y
  uint32_t handles[4];
};
// The calls pass arguments up to position 18 (the textured quad's address
// mode).
constexpr unsigned kLastArgumentPosition = 18;

}  // namespace

// Two single ids are refused, not the range between them.
bool tb::TimedMessageFilterHook(uint32_t id) {
  return id == kSuppressedMessageFirst || id == kSuppressedMessageLast;
}

// There is one record and no queue: a new post replaces a message still showing, its time and hold
// included. A refused id returns before the first write, so the current message stays.
TB_GUEST_SIGNED_FUNCTION(PostTimedMessage, uint32_t id, uint8_t hold, uint32_t style, float duration) {
  if (TimedMessageFilterHook(id)) return;
  auto& m = message(base);
  m.text_id = id;
  m.time_left = duration;
  m.style = static_cast<int32_t>(style);
  m.hold = hold;
}

// Hold alone keeps the message active after its time has run down to zero.
TB_GUEST_SIGNED_FUNCTION(TimedMessageActive) {
  const auto& m = message(base);
  return (m.hold != 0 || m.time_left > ImageFloat(base, kConstA80)) ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(UpdateTimedMessage, float dt) {
  const float zero = ImageFloat(base, kConstA80);
  if (message(base).time_left > zero) {
    // Clamped at zero: 0.05 left and a dt of 0.1 store 0, not -0.05. The update that reaches zero
    // returns here, so the pads are first read on the update after it.
    const float left = message(base).time_left - dt;
    message(base).time_left = left > zero ? left : zero;
    return;
  }
  if (message(base).hold == 0) return;
  for (uint32_t pad = 0; pad < kPadCount; ++pad) {
    if (TextCallsUp().pad_held_buttons.Call(ctx, base, pad) & kReleaseButtons) {
      message(base).hold = 0;
      return;
    }
  }
}

TB_GUEST_SIGNED_FUNCTION(DrawTimedMessage) {
  if (slots::TimedMessageActive.Call(ctx, base) == 0) return ImageFloat(base, kConstA80);
  const auto& m = message(base);
  return slots::DrawTimedMessageBox.Call(ctx, base, 0u, m.text_id.get(), uint32_t(m.style),
                                          ImageFloat(base, kConstA80));
}

TB_GUEST_SIGNED_FUNCTION(DrawTimedMessageBox, uint32_t icon, uint32_t id, uint32_t style, float f) {
  // The frame must also reserve room for stack arguments up to the highest position used below, or
  // they would overlap the locals.
  GuestFrame frame(ctx, sizeof(BodyLocals), kLastArgumentPosition);
  const uint32_t locals = frame.locals();
  auto out_address = [&](unsigned i) { return locals + 4 * i; };
  auto out = [&](unsigned i) { return LoadF32(base, out_address(i)); };
  // A result the layout leaves unwritten then reads as 0 instead of old stack contents.
  for (unsigned i = 0; i < 7; ++i) StoreF32(base, out_address(i), 0.0f);
  const uint32_t handles = locals + offsetof(BodyLocals, handles);

  const uint32_t text = slots::TextById.Call(ctx, base, id);

  SetArguments(ctx, {icon, text, style, 0, out_address(0), out_address(1), out_address(2),
                     out_address(3)});
  ctx.f1.f64 = f;
  // The last three result addresses do not fit in the argument registers: i = 4, 5, 6 go to
  // positions 9, 10, 11.
  for (unsigned i = 4; i < 7; ++i) SetStackArgument(base, ctx, 5 + i, out_address(i));
  TB_CALL(LayoutMessageBox);

  // The box, a margin outside the layout's rectangle.
  const float k0 = ImageFloat(base, kConstA80), k1 = ImageFloat(base, kConstAD8);
  const float margin = ImageFloat(base, kImageTwo);
  // The quad takes edges, not a size, so the padded width is added to the moved left edge. With x
  // 100, width 200, a margin of 2 and a pad of 4, it runs from 98 to 302.
  const float left = out(0) - margin, top = out(1) - margin;
  slots::DrawQuadImmediate.Call(ctx, base, k0, k0, k0, ImageFloat(base, kImageMessageBoxAlpha), left, top,
                                (out(2) + ImageFloat(base, kImageBoxPadWidth)) + left,
                                (out(3) + ImageFloat(base, kConst30B4)) + top, 0u, 0u);

  // The text.
  const uint32_t h0 = handles, h1 = handles + 4, h2 = handles + 8, h3 = handles + 12;
  slots::TextCreate.Call(ctx, base, h0, Load32(base, kMainFontWord), text);
  slots::TextSetPosition.Call(ctx, base, h1, h0, out(4), out(5));
  slots::TextSetScale.Call(ctx, base, h2, h1, static_cast<float>(static_cast<int32_t>(Load32(base, kImageMessageTextSize))));
  // Style records are 20 bytes apart, so style 2 is read at byte 40. The box's x is added to its
  // width: 600 with a box at 50 passes 650.
  slots::TextSetWrapWidth.Call(ctx, base, h3, h2,
                               View<MessageBoxStyle>(base, kImageMessageBoxStyles + 20u * style).wrap_width + out(0));
  // The steps leave the count at 1, so releasing h3 draws the text with every setting applied and
  // destroys the object. That also zeroes the other handles, whose releases then do nothing.
  for (uint32_t handle : {h3, h2, h1, h0}) slots::ObjectRelease.Call(ctx, base, handle);

  // The icon at the box's origin.
  if (icon != 0) {
    const float width = static_cast<float>(static_cast<int32_t>(Load32(base, icon + 12)));
    const float height = static_cast<float>(static_cast<int32_t>(Load32(base, icon + 8)));
    const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, icon);
    // View and world 0, filter 1, address mode 2.
    slots::DrawTexturedQuadCore.Call(ctx, base, texture, k1, k1, k1, k1, out(0), out(1), out(0) + height,
                                     out(1) + width, k0, k0, k1, k1, 0u, 0u, 0u, 1u, 2u);
  }
  return out(6);
}
