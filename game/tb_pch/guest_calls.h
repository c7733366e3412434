#pragma once
// Calls made by translated code with their arguments given at once: to a
// slot, to a guest address, and through routine words (a guest word holding
// a routine's address, 0 for none).
#include <cassert>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "rex/function_table.h"
#include "rex/memory.h"
#include "rex/ppc_context.h"

namespace tb {

// Argument positions 1 to 8 travel in r3..r10; see StackArgumentSlot for
// the rest.
inline constexpr unsigned kRegisterArgumentPositions = 8;

inline void SetArguments(rex::PPCContext& ctx, std::initializer_list<uint32_t> args) {
  assert(args.size() <= kRegisterArgumentPositions && "later arguments go in stack slots");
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
// `where` is the caller's place, which a stop names.
inline uint32_t CallGuestAddress(rex::PPCContext& ctx, uint8_t* base, uint32_t address,
                                 std::initializer_list<uint32_t> args,
                                 rex::SourceLocation where = rex::SourceLocation::current()) {
  SetArguments(ctx, args);
  rex::CallIndirect(ctx, base, address, where);
  return ctx.r3.u32;
}

// As CallGuestAddress for a routine word that may be empty: a word of 0
// holds no routine and answers 0.
inline uint32_t CallRoutine(rex::PPCContext& ctx, uint8_t* base, uint32_t address,
                            std::initializer_list<uint32_t> args,
                            rex::SourceLocation where = rex::SourceLocation::current()) {
  if (address == 0) {
    ctx.r3.u64 = 0;
    return 0;
  }
  return CallGuestAddress(ctx, base, address, args, where);
}

// Argument positions count from 1 (r3). Every argument takes the next
// position, a float one too (its integer register then carries nothing);
// positions 1 to 8 travel in registers and each further one in an 8-byte
// slot of the caller's stack argument area: position n at the caller's
// r1 + 0x50 + 8 (n - 9). A 32-bit value or a single float lies in the
// slot's low word. A callee reads them before it takes a frame of its own.
// Positions 1 to 8 have slots below those, where a variadic callee spills
// its registers.
inline constexpr uint32_t kStackArgumentArea = 0x50;

inline constexpr uint32_t StackArgumentSlot(uint32_t stack_pointer, unsigned position) {
  return stack_pointer + kStackArgumentArea - 8 * (kRegisterArgumentPositions + 1) + 8 * position;
}
static_assert(StackArgumentSlot(0, 9) == 0x50 && StackArgumentSlot(0, 10) == 0x58 &&
              StackArgumentSlot(0, 1) == 0x10);
inline uint32_t StackArgument(const uint8_t* base, const rex::PPCContext& ctx, unsigned position) {
  return rex::Load32(base, StackArgumentSlot(ctx.r1.u32, position) + 4);
}
inline float StackFloatArgument(const uint8_t* base, const rex::PPCContext& ctx,
                                unsigned position) {
  return rex::LoadF32(base, StackArgumentSlot(ctx.r1.u32, position) + 4);
}
// The whole slot is written, the high word 0, so a reader of either width
// sees the value.
inline void SetStackArgument(uint8_t* base, const rex::PPCContext& ctx, unsigned position,
                             uint32_t value) {
  rex::Store64(base, StackArgumentSlot(ctx.r1.u32, position), value);
}
inline void SetStackFloatArgument(uint8_t* base, const rex::PPCContext& ctx, unsigned position,
                                  float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  SetStackArgument(base, ctx, position, bits);
}

// Local words of a translated function in its guest stack frame; the stack
// pointer moves below them while the frame lives, past the register slots of
// its callees and the stack slots of the calls it makes up to argument
// position `last_position` (8 or less: none).
class GuestFrame {
 public:
  GuestFrame(rex::PPCContext& ctx, uint32_t size, unsigned last_position = 0)
      : ctx_(ctx), saved_(ctx.r1.u64) {
    locals_ = (ctx.r1.u32 - size) & ~15u;
    const uint32_t stack_slots =
        last_position > kRegisterArgumentPositions ? last_position - kRegisterArgumentPositions : 0;
    ctx.r1.u64 = (locals_ - kStackArgumentArea - 8 * stack_slots) & ~15u;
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

// A class table of the image names routines the port builds without their
// addresses: each entry's target answers with the port's routine while no
// function answers there yet. `ThroughSlot<S>` is such a routine for slot S;
// it keeps the slot's doubles in force. A signed slot passes too: the table's
// caller has placed the registers its entry reads.
template <auto& S>
  requires std::is_base_of_v<rex::GuestFunctionSlot, std::remove_cvref_t<decltype(S)>>
void ThroughSlot(rex::PPCContext& ctx, uint8_t* base) {
  static_cast<const rex::GuestFunctionSlot&>(S).Call(ctx, base);
}

inline void BindIndirectEntry(uint8_t* base, uint32_t target, rex::PPCFunc* fn) {
  const uint32_t offset = target - rex::kCodeBase;
  if (offset >= rex::kIndirectSpan || (offset & 3) != 0) return;
  rex::PPCFunc* present;
  std::memcpy(&present, base + rex::IndirectEntryOffset(target), sizeof present);
  if (present == nullptr) std::memcpy(base + rex::IndirectEntryOffset(target), &fn, sizeof fn);
}

// As BindIndirectEntry for the table word at `at`; an empty word takes the
// port's own address of the slot instead.
inline void BindTableEntry(uint8_t* base, uint32_t at, rex::GuestFunctionSlot& slot, rex::PPCFunc* fn) {
  const uint32_t target = rex::Load32(base, at);
  if (target == 0) {
    rex::Store32(base, at, rex::GuestRoutineAddress(slot));
    return;
  }
  BindIndirectEntry(base, target, fn);
}

}  // namespace tb
