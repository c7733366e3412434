#pragma once
// Routines whose arguments mix floats and integers declare their registers
// once, as a GuestSignature in their owner's header. Callers place the
// arguments and the body reads them through it, so both sides agree on every
// register, and a call that passes another kind or number of arguments does
// not compile.
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "guest_calls.h"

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

}  // namespace tb
