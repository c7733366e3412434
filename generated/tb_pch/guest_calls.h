#pragma once
// Calls made by translated code with their arguments given at once: to a
// slot, to a guest address, and through routine words (a guest word holding
// a routine's address, 0 for none).
#include <initializer_list>

#include "rex/function_table.h"
#include "rex/ppc_context.h"

namespace tb {

inline void SetArguments(rex::PPCContext& ctx, std::initializer_list<uint32_t> args) {
  unsigned i = 0;
  for (uint32_t v : args) ctx.gpr(3 + i++).u64 = v;
}

// Calls a translated function of this system with r3.. set from `args`;
// returns r3.
inline uint32_t CallGuest(rex::PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot,
                          std::initializer_list<uint32_t> args) {
  SetArguments(ctx, args);
  slot.Call(ctx, base);
  return ctx.r3.u32;
}

// Calls the guest function at `address` (a function pointer of the game)
// with r3.. set from `args`; returns r3. An address with no function stops
// the guest call, as any call to a missing function does.
inline uint32_t CallGuestAddress(rex::PPCContext& ctx, uint8_t* base, uint32_t address,
                                 std::initializer_list<uint32_t> args) {
  SetArguments(ctx, args);
  rex::CallIndirect(ctx, base, address);
  return ctx.r3.u32;
}

// As CallGuestAddress for a routine word that may be empty: a word of 0
// holds no routine and answers 0.
inline uint32_t CallRoutine(rex::PPCContext& ctx, uint8_t* base, uint32_t address,
                            std::initializer_list<uint32_t> args) {
  if (address == 0) {
    ctx.r3.u64 = 0;
    return 0;
  }
  return CallGuestAddress(ctx, base, address, args);
}

// Local words of a translated function in its guest stack frame; the stack
// pointer moves below them while the frame lives.
class GuestFrame {
 public:
  GuestFrame(rex::PPCContext& ctx, uint32_t size) : ctx_(ctx), saved_(ctx.r1.u64) {
    locals_ = (ctx.r1.u32 - size) & ~15u;
    ctx.r1.u64 = locals_ - 64;
  }
  ~GuestFrame() { ctx_.r1.u64 = saved_; }
  GuestFrame(const GuestFrame&) = delete;
  GuestFrame& operator=(const GuestFrame&) = delete;
  uint32_t locals() const { return locals_; }

 private:
  rex::PPCContext& ctx_;
  uint64_t saved_;
  uint32_t locals_;
};

}  // namespace tb
