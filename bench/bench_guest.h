// A benchmark program's guest: the memory reserved once and made current,
// the function table the program fills, and a call with its arguments on a
// stack below the top of the guest space.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "rex/function_table.h"
#include "rex/memory.h"
#include "tb_pch.h"

namespace bench {

inline constexpr uint32_t kGuestStackTop = 0x7FF00000;

struct GuestProgram {
  rex::GuestMemory memory;
  rex::PPCContext ctx{};
  std::vector<rex::GuestFunctionPair> table;

  GuestProgram() {
    if (!memory.Reserve()) std::abort();
    rex::SetCurrentGuestBase(memory.base());
  }
  uint8_t* base() { return memory.base(); }
  uint32_t Call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args = {}) {
    tb::SetArguments(ctx, args);
    ctx.r1.u64 = kGuestStackTop - 0x1000;
    slot.Call(ctx, base());
    return ctx.r3.u32;
  }
};

}  // namespace bench
