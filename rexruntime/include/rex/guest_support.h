#pragma once
// Support routines for guest instructions that have no host equivalent:
// traps, and the C library's setjmp/longjmp.
#include <csetjmp>
#include <cstdint>

#include "rex/ppc_context.h"

namespace rex {

// A trap whose condition held. Logs by type and returns; the game goes on.
void ppc_trap(PPCContext& ctx, uint8_t* base, uint16_t type);

// The host jump buffer of this thread for a guest jmp_buf address, created
// zero-filled on first use and reused for the same address.
struct alignas(16) HostJumpBuffer {
  std::jmp_buf buffer;
  uint8_t pad[256 - sizeof(std::jmp_buf)];
};
static_assert(sizeof(HostJumpBuffer) == 256);
HostJumpBuffer& JumpBufferFor(uint32_t guest_jmp_buf);
// The value handed to the last GuestLongjmp of this thread.
int32_t LastLongjmpValue();

// In place of the guest longjmp: returns into the matching guest setjmp, or
// aborts when this thread never set that buffer.
[[noreturn]] void GuestLongjmp(uint32_t guest_jmp_buf, int32_t value);

}  // namespace rex

// GuestSetjmp: the sequence in place of the guest call to setjmp (guest
// jmp_buf in r3), written as TB_GUEST_SETJMP. The snapshot
// must live in the frame of the translated function, for as long as the
// buffer may be jumped to, so it is declared at function scope first:
//
//   TB_SETJMP_FRAME(ctx);
//   ...
//   TB_GUEST_SETJMP(ctx);
//
// r3 then holds 0, or the longjmp value after the return through
// GuestLongjmp, with every other register as it was at the setjmp.
#define TB_SETJMP_FRAME(ctx) ::rex::PPCContext tb_setjmp_snapshot_
#define TB_GUEST_SETJMP(ctx)                                                              \
  do {                                                                                    \
    tb_setjmp_snapshot_ = (ctx);                                                          \
    if (setjmp(::rex::JumpBufferFor(static_cast<uint32_t>((ctx).r3.u64)).buffer) == 0) { \
      (ctx).r3.u64 = 0;                                                                   \
    } else {                                                                              \
      (ctx) = tb_setjmp_snapshot_;                                                        \
      (ctx).r3.s64 = ::rex::LastLongjmpValue();                                           \
    }                                                                                     \
  } while (0)
