#pragma once
// The guest register context every translated function takes. Its layout is
// shared with the translated code and with hooks that read registers by offset.
#include <cstddef>
#include <cstdint>

namespace rex {

union PPCRegister {
  int8_t s8;
  uint8_t u8;
  int16_t s16;
  uint16_t u16;
  int32_t s32;
  uint32_t u32;
  int64_t s64;
  uint64_t u64;
  float f32;
  double f64;
};
static_assert(sizeof(PPCRegister) == 8);

// One condition field: the four bits of a compare, a byte each.
struct PPCCRField {
  uint8_t lt;
  uint8_t gt;
  uint8_t eq;
  uint8_t so;
};
static_assert(sizeof(PPCCRField) == 4);

union PPCVRegister {
  int8_t s8[16];
  uint8_t u8[16];
  int16_t s16[8];
  uint16_t u16[8];
  int32_t s32[4];
  uint32_t u32[4];
  uint64_t u64[2];
  float f32[4];
};
static_assert(sizeof(PPCVRegister) == 16);

struct alignas(16) PPCContext {
  PPCRegister r3;  // first argument and result first: the hottest slots
  PPCRegister r0;
  PPCRegister r1;  // stack pointer
  PPCRegister r2;
  PPCRegister r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15, r16, r17;
  PPCRegister r18, r19, r20, r21, r22, r23, r24, r25, r26, r27, r28, r29, r30, r31;
  uint64_t lr;
  uint64_t ctr;
  uint32_t xer_so;
  uint32_t xer_ov;
  uint32_t xer_ca;
  uint32_t msr;
  uint32_t reserved_cr_pad;
  PPCCRField cr0, cr1, cr2, cr3, cr4, cr5, cr6, cr7;
  uint32_t fpscr;
  uint64_t reserved_fpu_pad;
  PPCRegister f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15;
  PPCRegister f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31;
  PPCVRegister v[128];

  // r0..r31 by number (the slots are not in number order).
  PPCRegister& gpr(unsigned n) {
    return n < 3 ? (&r0)[n] : (n == 3 ? r3 : (&r4)[n - 4]);
  }
  PPCRegister& fpr(unsigned n) { return (&f0)[n]; }
  PPCCRField& cr(unsigned n) { return (&cr0)[n]; }
};

static_assert(offsetof(PPCContext, r3) == 0);
static_assert(offsetof(PPCContext, r0) == 8);
static_assert(offsetof(PPCContext, r1) == 16);
static_assert(offsetof(PPCContext, r2) == 24);
static_assert(offsetof(PPCContext, r4) == 32);
static_assert(offsetof(PPCContext, r31) == 248);
static_assert(offsetof(PPCContext, lr) == 256);
static_assert(offsetof(PPCContext, ctr) == 264);
static_assert(offsetof(PPCContext, cr0) == 292);
static_assert(offsetof(PPCContext, cr6) == 316);
static_assert(offsetof(PPCContext, f0) == 336);
static_assert(offsetof(PPCContext, f31) == 336 + 31 * 8);
static_assert(offsetof(PPCContext, v) == 592);
static_assert(sizeof(PPCContext) == 592 + 128 * 16);

// A translated function: the work of one guest function on the guest
// registers and the guest memory base.
using PPCFunc = void(PPCContext& ctx, uint8_t* base);

}  // namespace rex
