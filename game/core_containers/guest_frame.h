#pragma once
// Room on the guest stack for a translated function's out words and
// buffers, as the guest takes a frame: r1 goes down on entry and back on
// every way out. The frame starts with the back chain and link words and the
// callee's eight argument slots (a variadic callee spills r3..r10 there), so
// the data lies above them.
#include "tb_pch.h"

namespace tb {

class GuestStackFrame {
 public:
  GuestStackFrame(PPCContext& ctx, uint32_t size)
      : ctx_(ctx),
        saved_(ctx.r1.u64),
        low_((static_cast<uint32_t>(saved_) - size - kDataOffset) & ~15u) {
    ctx_.r1.u64 = low_;
  }
  ~GuestStackFrame() { ctx_.r1.u64 = saved_; }
  GuestStackFrame(const GuestStackFrame&) = delete;
  GuestStackFrame& operator=(const GuestStackFrame&) = delete;

  // Guest address of the frame's byte at offset.
  uint32_t at(uint32_t offset) const { return low_ + kDataOffset + offset; }

 private:
  static constexpr uint32_t kDataOffset = 16 + 8 * 8;

  PPCContext& ctx_;
  uint64_t saved_;
  uint32_t low_;
};

}  // namespace tb
