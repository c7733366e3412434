#pragma once
// A text object passed through its set steps: each step hands the object on
// to a new handle word of the caller's frame, and every handle is released,
// the last made first, when the chain ends (the last release draws or
// measures).
#include <cstdint>
#include <initializer_list>

#include "render_text/render_text.h"
#include "tb_pch.h"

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
    ctx_.f1.f64 = size;
    CallGuest(ctx_, base_, slots::TextCreateSized, {next(), font, text, width_out, height_out});
  }
  void Step(const rex::GuestFunctionSlot& slot, std::initializer_list<double> floats, uint32_t word = 0) {
    const uint32_t in = handle(used_ - 1);
    unsigned f = 1;
    for (double v : floats) ctx_.fpr(f++).f64 = v;
    CallGuest(ctx_, base_, slot, {next(), in, word});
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

}  // namespace tb
