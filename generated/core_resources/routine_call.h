#pragma once
// Calls through routine words: a guest word holding a routine's address.
#include <initializer_list>

#include "tb_pch.h"

namespace tb {

// Calls the routine at `address` with r3.. set from `args`; returns r3. A
// word of 0 holds no routine and answers 0.
inline uint32_t CallRoutine(PPCContext& ctx, uint8_t* base, uint32_t address,
                            std::initializer_list<uint32_t> args) {
  if (address == 0) {
    ctx.r3.u64 = 0;
    return 0;
  }
  unsigned i = 0;
  for (uint32_t v : args) ctx.gpr(3 + i++).u64 = v;
  TB_CALL_INDIRECT(address);
  return ctx.r3.u32;
}

// Calls a translated function of this system with r3.. set from `args`.
inline uint32_t CallGuest(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot,
                          std::initializer_list<uint32_t> args) {
  unsigned i = 0;
  for (uint32_t v : args) ctx.gpr(3 + i++).u64 = v;
  slot.Call(ctx, base);
  return ctx.r3.u32;
}

// Local words of a translated function in its guest stack frame; the stack
// pointer moves below them while the frame lives.
class GuestFrame {
 public:
  GuestFrame(PPCContext& ctx, uint32_t size) : ctx_(ctx), saved_(ctx.r1.u64) {
    locals_ = (ctx.r1.u32 - size) & ~15u;
    ctx.r1.u64 = locals_ - 64;
  }
  ~GuestFrame() { ctx_.r1.u64 = saved_; }
  GuestFrame(const GuestFrame&) = delete;
  GuestFrame& operator=(const GuestFrame&) = delete;
  uint32_t locals() const { return locals_; }

 private:
  PPCContext& ctx_;
  uint64_t saved_;
  uint32_t locals_;
};

}  // namespace tb
