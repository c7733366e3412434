#pragma once
// A routine that other folders call declares its registers once, as a
// function type in its owner's header:
//
//   TB_DECLARE_GUEST_SIGNED(CountPlayers, 0x82..., uint32_t())
//   TB_DECLARE_GUEST_SIGNED(MatrixScaleRow0, 0x82..., void(float, uint32_t))
//
// Callers pass the arguments and get the result through the slot
// (`slots::MatrixScaleRow0.Call(ctx, base, s, matrix)`), and the body takes
// them by name (TB_GUEST_SIGNED_FUNCTION), so both sides agree on every
// register: a call that passes another kind or number of arguments, places
// the registers by hand (CallGuest, CallWithFloats, a bare TB_CALL) or reads
// a result the routine does not give does not compile.
#include <array>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <tuple>
#include <type_traits>
#include <utility>

#include "guest_calls.h"
#include "tb_pch.h"

namespace tb {

// Floats travel in f1..f13, whatever their positions; a further one takes
// its position's stack slot, as an integer past position 8 does.
inline constexpr unsigned kFloatArgumentRegisters = 13;

// The kinds an argument or a result may have: a 32-bit integer or guest
// address, a signed one (sign-extended in its register, as the guest passes
// it), a whole 64-bit register, a single float or a double in a float
// register.
template <typename T>
inline constexpr bool kGuestKind = std::is_same_v<T, uint32_t> || std::is_same_v<T, int32_t> ||
                                   std::is_same_v<T, uint64_t> || std::is_same_v<T, float> ||
                                   std::is_same_v<T, double>;
// An argument may also be a byte or a half-word that the callee takes from
// the low bits of its register (a flag byte, a 16-bit index), as the guest
// reads it; it is placed widened as its kind widens (zero or sign).
template <typename T>
inline constexpr bool kNarrowKind =
    std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t> || std::is_same_v<T, int16_t>;
template <typename T>
inline constexpr bool kFloatKind = std::is_same_v<T, float> || std::is_same_v<T, double>;

// Whether an argument of type `Given` passes for a declared `Arg`.
template <typename Arg, typename Given>
constexpr bool Takes() {
  if constexpr (std::is_same_v<Arg, Given>) return true;
  else if constexpr (std::is_same_v<Given, bool> || std::is_enum_v<Given> || !std::is_arithmetic_v<Given>) return false;
  else if constexpr (std::is_same_v<Arg, uint32_t>) return std::is_integral_v<Given> && std::is_unsigned_v<Given> && sizeof(Given) <= 4;
  else if constexpr (std::is_same_v<Arg, int32_t>) return std::is_integral_v<Given> && std::is_signed_v<Given> && sizeof(Given) <= 4;
  else if constexpr (std::is_same_v<Arg, uint64_t>) return std::is_integral_v<Given> && std::is_unsigned_v<Given>;
  else if constexpr (std::is_same_v<Arg, uint16_t>) return std::is_integral_v<Given> && std::is_unsigned_v<Given> && sizeof(Given) <= 2;
  else if constexpr (std::is_same_v<Arg, int16_t>) return std::is_integral_v<Given> && std::is_signed_v<Given> && sizeof(Given) <= 2;
  else if constexpr (std::is_same_v<Arg, double>) return std::is_same_v<Given, float>;
  else return false;
}

template <typename F>
struct GuestFn;

template <typename R, typename... Args>
struct GuestFn<R(Args...)> {
  static_assert(((kGuestKind<Args> || kNarrowKind<Args>) && ...),
                "arguments are integers or addresses (uint32_t, int32_t, uint64_t, or uint8_t, uint16_t, int16_t "
                "from the low bits), or floats (float, double)");
  static_assert(std::is_void_v<R> || kGuestKind<R>, "a result is void, a 32-bit integer or a float");

  using Result = R;
  // Where each position travels: an integer past position 8, or a float past
  // the thirteenth float register, in its stack slot (StackArgumentSlot).
  static constexpr unsigned kLastStackPosition = [] {
    unsigned position = 0, floats = 0, last = 0;
    [[maybe_unused]] auto take = [&](bool is_float) {
      ++position;
      const bool in_stack =
          is_float ? ++floats > kFloatArgumentRegisters : position > kRegisterArgumentPositions;
      if (in_stack) last = position;
    };
    (take(kFloatKind<Args>), ...);
    return last;
  }();
  static constexpr bool kRegistersOnly = kLastStackPosition == 0;

  // The typed body: the arguments by name, the result returned.
  using Body = R(rex::PPCContext&, uint8_t*, Args...);

  // True when each of `Given` is its position's kind, or turns into it
  // without loss: an unsigned integer of 32 bits or fewer for a uint32_t, a
  // signed one for an int32_t (of 16 bits or fewer for a uint16_t or an
  // int16_t, a uint8_t alone for a uint8_t), a float for a double. An integer never
  // passes as a float nor a float as an integer, and nothing is narrowed.
  template <typename... Given>
  static constexpr bool Matches() {
    if constexpr (sizeof...(Given) != sizeof...(Args)) return false;
    else return (Takes<Args, std::remove_cvref_t<Given>>() && ...);
  }

  // Position k (from 1) in r(2+k) for an integer; a float in the next f
  // register, its position's r register 0.
  // A position in a stack slot goes to the caller's stack argument area at
  // r1 (which Call takes below the caller's frame), so those forms take base.
  template <typename... Given>
    requires(kRegistersOnly && Matches<Given...>())
  static void Place(rex::PPCContext& ctx, Given... given) {
    PlaceDeclared(ctx, nullptr, static_cast<Args>(given)...);
  }
  template <typename... Given>
    requires(Matches<Given...>())
  static void Place(rex::PPCContext& ctx, uint8_t* base, Given... given) {
    PlaceDeclared(ctx, base, static_cast<Args>(given)...);
  }
  static void PlaceDeclared(rex::PPCContext& ctx, [[maybe_unused]] uint8_t* base, Args... given) {
    unsigned position = 0, floats = 0;
    [[maybe_unused]] auto place = [&](auto value) {
      ++position;
      using T = decltype(value);
      if constexpr (kFloatKind<T>) {
        if (position <= kRegisterArgumentPositions) ctx.gpr(2 + position).u64 = 0;
        if (++floats <= kFloatArgumentRegisters) ctx.fpr(floats).f64 = value;
        else SetStackFloatArgument(base, ctx, position, static_cast<float>(value));
      } else if (position > kRegisterArgumentPositions) {
        rex::Store64(base, StackArgumentSlot(ctx.r1.u32, position), static_cast<uint64_t>(value));
      } else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int16_t>) {
        ctx.gpr(2 + position).s64 = value;
      } else {
        ctx.gpr(2 + position).u64 = value;
      }
    };
    (place(given), ...);
  }

  // The arguments as the callee finds them, before it takes a frame.
  static std::tuple<Args...> Read(rex::PPCContext& ctx)
    requires(kRegistersOnly)
  {
    return Read(ctx, nullptr);
  }
  static std::tuple<Args...> Read(rex::PPCContext& ctx, [[maybe_unused]] const uint8_t* base) {
    unsigned position = 0, floats = 0;
    [[maybe_unused]] auto read = [&]<typename T>(std::type_identity<T>) -> T {
      ++position;
      if constexpr (kFloatKind<T>) {
        if (++floats > kFloatArgumentRegisters) return StackFloatArgument(base, ctx, position);
        return static_cast<T>(ctx.fpr(floats).f64);
      } else if (position > kRegisterArgumentPositions) {
        if constexpr (std::is_same_v<T, uint64_t>) return rex::Load64(base, StackArgumentSlot(ctx.r1.u32, position));
        else return static_cast<T>(StackArgument(base, ctx, position));
      } else if constexpr (std::is_same_v<T, int32_t>) {
        return ctx.gpr(2 + position).s32;
      } else if constexpr (std::is_same_v<T, uint64_t>) {
        return ctx.gpr(2 + position).u64;
      } else if constexpr (std::is_same_v<T, uint8_t>) {
        return ctx.gpr(2 + position).u8;
      } else if constexpr (std::is_same_v<T, uint16_t>) {
        return ctx.gpr(2 + position).u16;
      } else if constexpr (std::is_same_v<T, int16_t>) {
        return ctx.gpr(2 + position).s16;
      } else {
        return ctx.gpr(2 + position).u32;
      }
    };
    // Braces keep the reads in order.
    return std::tuple<Args...>{read(std::type_identity<Args>{})...};
  }

  // The result where the caller finds it: r3 for an integer, f1 for a float.
  template <typename V>
    requires(!std::is_void_v<R> && Takes<R, V>())
  static void Return(rex::PPCContext& ctx, V given) {
    const R value = static_cast<R>(given);
    if constexpr (kFloatKind<R>) ctx.f1.f64 = value;
    else if constexpr (std::is_same_v<R, int32_t>) ctx.r3.s64 = value;
    else ctx.r3.u64 = value;
  }
  static R Taken(const rex::PPCContext& ctx) {
    if constexpr (std::is_void_v<R>) return;
    else if constexpr (std::is_same_v<R, float>) return static_cast<float>(ctx.f1.f64);
    else if constexpr (std::is_same_v<R, double>) return ctx.f1.f64;
    else if constexpr (std::is_same_v<R, int32_t>) return ctx.r3.s32;
    else if constexpr (std::is_same_v<R, uint64_t>) return ctx.r3.u64;
    else return ctx.r3.u32;
  }

  // Places the arguments, calls the routine and answers its result.
  template <typename... Given>
    requires(Matches<Given...>())
  static R Call(rex::PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot, Given... given) {
    if constexpr (kRegistersOnly) {
      Place(ctx, given...);
      slot.Call(ctx, base);
    } else {
      // The stack positions' slots, below whatever the caller keeps at r1.
      GuestFrame outgoing(ctx, 0, kLastStackPosition);
      Place(ctx, base, given...);
      slot.Call(ctx, base);
    }
    return Taken(ctx);
  }

  // Runs a typed body on the registers: its arguments read, its result stored.
  static void Run(rex::PPCContext& ctx, uint8_t* base, Body* body) {
    auto args = Read(ctx, base);
    if constexpr (std::is_void_v<R>) {
      std::apply([&](auto... a) { body(ctx, base, a...); }, args);
    } else {
      Return(ctx, std::apply([&](auto... a) { return body(ctx, base, a...); }, args));
    }
  }
};

// The earlier spelling: arguments only, the result left in the registers.
template <typename... Args>
using GuestSignature = GuestFn<void(Args...)>;

// A declaration's signature: a function type, or a GuestFn already.
template <typename T>
struct SignatureOfDeclaration {
  using type = T;
};
template <typename R, typename... Args>
struct SignatureOfDeclaration<R(Args...)> {
  using type = GuestFn<R(Args...)>;
};

// The slot of a routine with a declared signature. Tests and the function
// table see it as any slot; translated callers pass its arguments through
// Call, and its body takes them through Run or Read.
template <typename Signature>
class SignedGuestSlot : public rex::GuestFunctionSlot {
 public:
  using Args = Signature;
  using Result = typename Signature::Result;
  using rex::GuestFunctionSlot::GuestFunctionSlot;

  template <typename... Given>
    requires(Signature::template Matches<Given...>())
  Result Call(rex::PPCContext& ctx, uint8_t* base, Given... given) const {
    return Signature::Call(ctx, base, *this, given...);
  }
  static auto Read(rex::PPCContext& ctx) { return Signature::Read(ctx); }
  static auto Read(rex::PPCContext& ctx, const uint8_t* base) { return Signature::Read(ctx, base); }
  template <typename V>
  static void Return(rex::PPCContext& ctx, V value) {
    Signature::Return(ctx, value);
  }
  // The call as a test or a hook makes it, with the registers already placed.
  void CallPlaced(rex::PPCContext& ctx, uint8_t* base) const { rex::GuestFunctionSlot::Call(ctx, base); }
};

// Calls that would place a signed routine's arguments by hand.
template <typename Signature>
uint32_t CallGuest(rex::PPCContext&, uint8_t*, const SignedGuestSlot<Signature>&,
                   std::initializer_list<uint32_t>) = delete;
template <typename Signature>
uint32_t CallWithFloats(rex::PPCContext&, uint8_t*, const SignedGuestSlot<Signature>&,
                        std::initializer_list<uint32_t>, std::initializer_list<float>) = delete;

// A routine of a folder above the caller's. A lower folder keeps one named
// interface (a struct of these) for what it asks of the layers above it, and
// the folder that builds each routine fills its place when the program starts
// (an UpperRoutineFill beside the routine's body), so the lower folder names
// no routine of a higher one. A call passes the arguments the place declares,
// as a signed slot's call does; a place left unfilled stops the call as a
// call to an unbuilt routine does.
template <typename F>
class UpperRoutine {
 public:
  using Signature = typename SignatureOfDeclaration<F>::type;
  constexpr UpperRoutine() = default;
  UpperRoutine(const UpperRoutine&) = delete;
  UpperRoutine& operator=(const UpperRoutine&) = delete;

  template <typename... Given>
    requires(Signature::template Matches<Given...>())
  typename Signature::Result Call(rex::PPCContext& ctx, uint8_t* base, Given... given) const {
    return Signature::Call(ctx, base, slot(), given...);
  }
  // The routine that fills the place (a slot of its own that no function
  // fills while it is empty).
  const rex::GuestFunctionSlot& slot() const {
    static constinit const rex::GuestFunctionSlot unfilled{"(unfilled upper routine)", 0};
    return filled_ != nullptr ? *filled_ : unfilled;
  }
  bool filled() const { return filled_ != nullptr; }
  void Fill(const rex::GuestFunctionSlot& routine) { filled_ = &routine; }

 private:
  const rex::GuestFunctionSlot* filled_ = nullptr;
};

// A routine of a folder above whose registers no signature lays out, as
// eight integer positions beside float registers: the caller fills the
// place's record, whose Integers() go to r3.. and Floats() to f1.., so the
// call names each value and places no register by hand.
template <typename Record>
concept RegisterRecord = requires(const Record& r) {
  { r.Integers() } -> std::same_as<std::array<uint32_t, kRegisterArgumentPositions>>;
  r.Floats();
};
template <typename Record>
  requires RegisterRecord<Record>
class UpperRecordRoutine {
 public:
  constexpr UpperRecordRoutine() = default;
  UpperRecordRoutine(const UpperRecordRoutine&) = delete;
  UpperRecordRoutine& operator=(const UpperRecordRoutine&) = delete;

  void Call(rex::PPCContext& ctx, uint8_t* base, const Record& record) const {
    unsigned k = 3;
    for (uint32_t v : record.Integers()) ctx.gpr(k++).u64 = v;
    k = 1;
    for (float v : record.Floats()) ctx.fpr(k++).f64 = v;
    place_.slot().Call(ctx, base);
  }
  bool filled() const { return place_.filled(); }
  void Fill(const rex::GuestFunctionSlot& routine) { place_.Fill(routine); }

 private:
  UpperRoutine<void()> place_;
};

// Fills an interface's place with the routine that builds it, at start-up:
// a namespace-scope object in the routine's folder. A signed routine fills
// only a place of its own signature.
struct UpperRoutineFill {
  template <typename F, typename S>
    requires(std::is_same_v<S, typename UpperRoutine<F>::Signature>)
  UpperRoutineFill(UpperRoutine<F>& place, const SignedGuestSlot<S>& routine) {
    place.Fill(routine);
  }
  template <typename F, typename S>
    requires(!std::is_same_v<S, typename UpperRoutine<F>::Signature>)
  UpperRoutineFill(UpperRoutine<F>& place, const SignedGuestSlot<S>& routine) = delete;
  template <typename F>
  UpperRoutineFill(UpperRoutine<F>& place, const rex::GuestFunctionSlot& routine) {
    place.Fill(routine);
  }
  template <typename Record>
  UpperRoutineFill(UpperRecordRoutine<Record>& place, const rex::GuestFunctionSlot& routine) {
    place.Fill(routine);
  }
};

}  // namespace tb

// TB_DECLARE_GUEST for a routine whose registers the signature (a function
// type such as `uint32_t(uint32_t, float)`, or a GuestFn) declares. It also
// declares the typed body `tb::<name>Body` that TB_GUEST_SIGNED_FUNCTION
// defines.
#define TB_DECLARE_GUEST_SIGNED(name, address, ...)                                          \
  TB_GUEST_DECLARATION_MARK(name, address)                                                  \
  namespace tb::slots {                                                                     \
  inline constinit ::tb::SignedGuestSlot<::tb::SignatureOfDeclaration<__VA_ARGS__>::type> name{ \
      #name, address};                                                                      \
  inline const ::rex::GuestSlotRegistrar name##_registrar{name};                            \
  }                                                                                         \
  namespace tb {                                                                            \
  void name(::rex::PPCContext& ctx, uint8_t* base);                                         \
  ::tb::SignatureOfDeclaration<__VA_ARGS__>::type::Body name##Body;                         \
  }

// Defines a signed routine with its arguments by name, in the declared kinds
// and order (another list does not compile), and its result returned:
//
//   TB_GUEST_SIGNED_FUNCTION(MatrixScaleRow0, float s, uint32_t matrix) { ... }
#define TB_GUEST_SIGNED_FUNCTION(name, ...)                                                          \
  TB_GUEST_FUNCTION(name) { decltype(::tb::slots::name)::Args::Run(ctx, base, &::tb::name##Body); } \
  decltype(::tb::slots::name)::Result tb::name##Body(::rex::PPCContext& ctx, uint8_t* base __VA_OPT__(, ) __VA_ARGS__)
