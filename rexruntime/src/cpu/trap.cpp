#include <string_view>

#include "rex/guest_support.h"
#include "rex/logging.h"
#include "rex/memory.h"

namespace rex {

void ppc_trap(PPCContext& ctx, uint8_t* base, uint16_t type) {
  auto log = GetLogger("cpu");
  switch (type) {
    case 0:
    case 22:
      log->warn("tw/td trap hit (type {})", type);
      break;
    case 20:
    case 26: {
      // Service traps carry a guest text (not terminated) in r3, its length in r4.
      uint32_t text = ctx.r3.u32;
      uint16_t length = static_cast<uint16_t>(ctx.r4.u64 & 0xFFFF);
      std::string_view message(reinterpret_cast<const char*>(GuestToHost(base, text)), length);
      log->debug("(service trap) {}", message);
      break;
    }
    case 25:
      break;
    default:
      log->warn("Unknown trap type {}", type);
      break;
  }
}

}  // namespace rex
