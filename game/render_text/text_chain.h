#pragma once
// A text object passed through its set steps: each step hands the object on
// to a new handle word of the caller's frame, and every handle is released,
// the last made first, when the chain ends (the last release draws or
// measures).
#include <array>
#include <cstdint>
#include <initializer_list>

#include "render_text/render_text.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

class TextChain {
 public:
  TextChain(PPCContext& ctx, uint8_t* base) : ctx_(ctx), base_(base), frame_(ctx, 4 * kHandles) {
    for (uint32_t i = 0; i < kHandles; ++i) Store32(base, handle(i), 0);
  }
  ~TextChain() {
    for (uint32_t i = used_; i-- > 0;) slots::ObjectRelease.Call(ctx_, base_, handle(i));
  }
  TextChain(const TextChain&) = delete;
  TextChain& operator=(const TextChain&) = delete;

  void Create(uint32_t font, uint32_t text) { slots::TextCreate.Call(ctx_, base_, next(), font, text); }
  void CreateSized(uint32_t font, uint32_t text, uint32_t width_out, uint32_t height_out, float size) {
    slots::TextCreateSized.Call(ctx_, base_, next(), font, text, width_out, height_out, size);
  }
  // A step by its kind: the two floats of a position, the one of a scale or
  // a wrap width, or a word (mode, colour, matrix).
  void Step(const SignedGuestSlot<GuestFn<uint32_t(uint32_t, uint32_t, float, float)>>& slot, std::array<float, 2> v) {
    const uint32_t in = handle(used_ - 1);
    slot.Call(ctx_, base_, next(), in, v[0], v[1]);
  }
  void Step(const SignedGuestSlot<GuestFn<uint32_t(uint32_t, uint32_t, float)>>& slot, std::array<float, 1> v) {
    const uint32_t in = handle(used_ - 1);
    slot.Call(ctx_, base_, next(), in, v[0]);
  }
  void Step(const SignedGuestSlot<GuestFn<void(uint32_t, uint32_t, uint32_t)>>& slot, std::array<float, 0>, uint32_t word) {
    const uint32_t in = handle(used_ - 1);
    slot.Call(ctx_, base_, next(), in, word);
  }

 private:
  static constexpr uint32_t kHandles = 8;
  uint32_t handle(uint32_t i) const { return frame_.locals() + 4 * i; }
  uint32_t next() { return handle(used_++); }
  PPCContext& ctx_;
  uint8_t* base_;
  GuestFrame frame_;
  uint32_t used_ = 0;
};

// The game's bounded prints make 8-bit texts from the image's 8-bit formats
// and names, while the text objects read 16-bit units: the text at `narrow`
// copied a unit per byte into `wide`, at most `units` - 1 characters and the
// end, so a figure shows its digits rather than unknown glyphs.
inline void WidenText(uint8_t* base, uint32_t wide, uint32_t narrow, uint32_t units) {
  if (units == 0) return;
  uint32_t n = 0;
  for (uint8_t c; n + 1 < units && (c = Load8(base, narrow + n)) != 0; ++n) Store16(base, wide + 2 * n, c);
  Store16(base, wide + 2 * n, 0);
}

}  // namespace tb
