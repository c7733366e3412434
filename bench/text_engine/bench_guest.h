// Guest memory and function table for the text engine's benchmarks.
#pragma once

#include <vector>

#include "rex/function_table.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "rex/thread.h"
#include "tb_pch.h"

namespace tb::bench {

// Reserves guest memory, makes it current, installs the function table and
// points r1 at stack_top. The table builder's log is muted: the benchmarks'
// routines lie below the code range (reached by slot), so its complaint
// about them is not news.
inline bool OpenBenchGuest(rex::GuestMemory& memory, std::vector<rex::GuestFunctionPair>& table,
                           PPCContext& ctx, uint64_t stack_top) {
  if (!memory.Reserve()) return false;
  uint8_t* b = memory.base();
  rex::SetCurrentGuestBase(b);
  rex::GetLogger("cpu")->set_level(spdlog::level::off);
  table = rex::BuildFunctionTable();
  rex::GetLogger("cpu")->set_level(spdlog::level::info);
  rex::SetFunctionTable(table.data());
  rex::FillIndirectTable(b, table.data());
  ctx.r1.u64 = stack_top;
  return true;
}

}  // namespace tb::bench
