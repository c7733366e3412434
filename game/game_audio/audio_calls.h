#pragma once
// Calls through the audio engine's interface tables: word +0 of an object
// points at its table, entry n of the table is slot n's function, and the
// object travels first (r3).
#include <initializer_list>

#include "tb_pch.h"

namespace tb {

inline uint32_t CallInterface(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t slot,
                              std::initializer_list<uint32_t> args,
                              rex::SourceLocation where = rex::SourceLocation::current()) {
  const uint32_t function = Load32(base, Load32(base, object) + 4 * slot);
  ctx.r3.u64 = object;
  unsigned i = 0;
  for (uint32_t v : args) ctx.gpr(4 + i++).u64 = v;
  rex::CallIndirect(ctx, base, function, where);
  return ctx.r3.u32;
}

}  // namespace tb
