#pragma once
// Routines whose arguments mix floats and integers declare their registers
// once, as a GuestSignature in their owner's header. Callers place the
// arguments and the body reads them through it, so both sides agree on every
// register, and a call that passes another kind or number of arguments does
// not compile. A routine declared with TB_DECLARE_GUEST_SIGNED has a slot
// that takes its arguments only so: CallGuest, CallWithFloats and a bare
// TB_CALL of it do not compile.
#include <cstdint>
#include <initializer_list>
#include <tuple>
#include <type_traits>
#include <utility>

#include "guest_calls.h"
#include "tb_pch.h"

namespace tb {

template <typename... Args>
struct GuestSignature {
  static_assert(((std::is_same_v<Args, uint32_t> || std::is_same_v<Args, float>) && ...),
                "arguments are 32-bit integers or pointers, or single floats");
  static_assert(sizeof...(Args) <= kRegisterArgumentPositions, "later positions travel in stack slots");

  // True when `Given` are exactly the declared kinds, in order.
  template <typename... Given>
  static constexpr bool Matches() {
    if constexpr (sizeof...(Given) != sizeof...(Args)) return false;
    else return (std::is_same_v<std::remove_cvref_t<Given>, Args> && ...);
  }

  // Position k (from 1) in r(2+k) for an integer; a float in the next f
  // register, its position's r register 0.
  template <typename... Given>
    requires(Matches<Given...>())
  static void Place(rex::PPCContext& ctx, Given... given) {
    unsigned position = 0, floats = 0;
    auto place = [&](auto value) {
      ++position;
      if constexpr (std::is_same_v<decltype(value), float>) {
        ctx.gpr(2 + position).u64 = 0;
        ctx.fpr(++floats).f64 = value;
      } else {
        ctx.gpr(2 + position).u64 = value;
      }
    };
    (place(given), ...);
  }

  // The arguments as the callee finds them.
  static std::tuple<Args...> Read(rex::PPCContext& ctx) {
    unsigned position = 0, floats = 0;
    auto read = [&]<typename T>(std::type_identity<T>) -> T {
      ++position;
      if constexpr (std::is_same_v<T, float>) return static_cast<float>(ctx.fpr(++floats).f64);
      else return ctx.gpr(2 + position).u32;
    };
    return std::tuple<Args...>{read(std::type_identity<Args>{})...};
  }

  // Places the arguments and calls the routine; answers r3.
  template <typename... Given>
    requires(Matches<Given...>())
  static uint32_t Call(rex::PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot, Given... given) {
    Place(ctx, given...);
    slot.Call(ctx, base);
    return ctx.r3.u32;
  }
};

// The slot of a routine with a declared signature. Tests and the function
// table see it as any slot; translated callers place its arguments through
// Call, and its body reads them back with Read.
template <typename Signature>
class SignedGuestSlot : public rex::GuestFunctionSlot {
 public:
  using Args = Signature;
  using rex::GuestFunctionSlot::GuestFunctionSlot;

  template <typename... Given>
    requires(Signature::template Matches<Given...>())
  uint32_t Call(rex::PPCContext& ctx, uint8_t* base, Given... given) const {
    return Signature::Call(ctx, base, *this, given...);
  }
  static auto Read(rex::PPCContext& ctx) { return Signature::Read(ctx); }
};

// Calls that would place a signed routine's arguments by hand.
template <typename Signature>
uint32_t CallGuest(rex::PPCContext&, uint8_t*, const SignedGuestSlot<Signature>&,
                   std::initializer_list<uint32_t>) = delete;
template <typename Signature>
uint32_t CallWithFloats(rex::PPCContext&, uint8_t*, const SignedGuestSlot<Signature>&,
                        std::initializer_list<uint32_t>, std::initializer_list<float>) = delete;

}  // namespace tb

// TB_DECLARE_GUEST for a routine whose registers `signature` (a
// GuestSignature) declares.
#define TB_DECLARE_GUEST_SIGNED(name, address, signature)                        \
  TB_GUEST_DECLARATION_MARK(name, address)                                      \
  namespace tb::slots {                                                         \
  inline constinit ::tb::SignedGuestSlot<signature> name{#name, address};       \
  inline const ::rex::GuestSlotRegistrar name##_registrar{name};                \
  }                                                                             \
  namespace tb {                                                                \
  void name(::rex::PPCContext& ctx, uint8_t* base);                             \
  }
