#pragma once
// A guest call from a fuzz target: a slot with its arguments in r3.., on a
// stack of its own.
#include <cstdint>
#include <initializer_list>

#include "rex/function_table.h"
#include "rex/ppc_context.h"
#include "tb_pch/guest_calls.h"

namespace tb::fuzz {

// Calls `slot` on a stack just below `stack_top`; returns r3.
inline uint32_t CallSlot(rex::PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot,
                         std::initializer_list<uint32_t> args, uint32_t stack_top = 0x7FF00000) {
  SetArguments(ctx, args);
  ctx.r1.u64 = stack_top - 0x1000;
  slot.Call(ctx, base);
  return ctx.r3.u32;
}

}  // namespace tb::fuzz
