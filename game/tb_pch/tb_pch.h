#pragma once
// The shared header of the game's translated code: register context, guest
// memory access, typed big-endian views of guest records and the maths'
// records, image constants and the call seam between translated functions.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "rex/function_table.h"
#include "rex/guest_support.h"
#include "rex/memory.h"
#include "rex/ppc_context.h"
#include "guest_calls.h"
#include "image_constants.h"

namespace tb {

using rex::PPCContext;
using rex::PPCFunc;
using rex::Load8;
using rex::Load16;
using rex::Load32;
using rex::Load64;
using rex::LoadF32;
using rex::LoadF64;
using rex::Store8;
using rex::Store16;
using rex::Store32;
using rex::Store64;
using rex::StoreF32;
using rex::StoreF64;

// A big-endian field of a guest record. Reads and writes swap bytes; memcpy
// keeps them legal whatever the record's alignment.
template <typename T>
struct be {
  static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
  alignas(T) uint8_t bytes[sizeof(T)];

  T get() const {
    T v;
    std::memcpy(&v, bytes, sizeof v);
    return rex::ByteSwap(v);
  }
  void set(T v) {
    v = rex::ByteSwap(v);
    std::memcpy(bytes, &v, sizeof v);
  }
  operator T() const { return get(); }
  be& operator=(T v) {
    set(v);
    return *this;
  }
  be& operator+=(T v) { return *this = T(get() + v); }
  be& operator-=(T v) { return *this = T(get() - v); }
  be& operator|=(T v) { return *this = T(get() | v); }
  be& operator&=(T v) { return *this = T(get() & v); }
};
static_assert(sizeof(be<uint32_t>) == 4 && alignof(be<uint32_t>) == 4);

// A record's link to a T: a 32-bit big-endian guest address. It turns into a
// host reference only through the guest memory, so host and guest addresses
// cannot be mixed up; it reads as its address, for the calls that pass it on,
// but a link to another kind of record cannot be stored in it. T may be
// incomplete where the link is declared.
template <typename T>
struct guest_ptr {
  be<uint32_t> address;

  uint32_t get() const { return address.get(); }
  operator uint32_t() const { return get(); }
  guest_ptr& operator=(uint32_t a) {
    address = a;
    return *this;
  }
  template <typename U>
    requires(!std::is_same_v<U, T>)
  guest_ptr& operator=(const guest_ptr<U>&) = delete;
  // The record linked to; the link must not be 0.
  T& at(uint8_t* base) const { return *reinterpret_cast<T*>(rex::GuestToHost(base, get())); }
  const T& at(const uint8_t* base) const { return *reinterpret_cast<const T*>(rex::GuestToHost(base, get())); }
};
static_assert(sizeof(guest_ptr<int>) == 4 && std::is_trivially_copyable_v<guest_ptr<int>>);

// The record of type T at a guest address.
template <typename T>
inline T& View(uint8_t* base, uint32_t address) {
  return *reinterpret_cast<T*>(rex::GuestToHost(base, address));
}
template <typename T>
inline const T& View(const uint8_t* base, uint32_t address) {
  return *reinterpret_cast<const T*>(rex::GuestToHost(base, address));
}

// Image constants are read where the game reads them: they belong to the
// player's copy of the game, not to this code.
inline float ImageFloat(const uint8_t* base, uint32_t address) { return LoadF32(base, address); }
inline double ImageDouble(const uint8_t* base, uint32_t address) { return LoadF64(base, address); }
inline uint32_t ImageWord(const uint8_t* base, uint32_t address) { return Load32(base, address); }

inline constexpr uint32_t kConstA80 = 0x82000A80;  // the game's 0.0f
inline constexpr uint32_t kConstAD8 = 0x82000AD8;  // the game's 1.0f
inline constexpr uint32_t kConstB88 = 0x82000B88;  // font and text scale

// Guest floats are single precision: results of float arithmetic are stored
// through this so every intermediate rounding the game makes is kept.
inline double RoundSingle(double v) { return static_cast<double>(static_cast<float>(v)); }

// Records of the game's maths in guest memory, shared by every subsystem.
struct Vec2 {
  be<float> x, y;
};
struct Vec3 {
  be<float> x, y, z;
};
struct Vec4 {
  be<float> x, y, z, w;
};
// Scalar part first.
struct Quaternion {
  be<float> w, x, y, z;
};
// Four rows of four; points are row vectors on the left (p' = p x M), row 3
// is the translation.
struct Matrix4x4 {
  be<float> m[4][4];
};
struct Matrix3x3 {
  be<float> a[3][3];
};
static_assert(sizeof(Vec3) == 12 && sizeof(Quaternion) == 16);
static_assert(sizeof(Matrix4x4) == 64 && offsetof(Matrix4x4, m[3][0]) == 48);
static_assert(sizeof(Matrix3x3) == 36 && offsetof(Matrix3x3, a[1][0]) == 12);

}  // namespace tb

// A mark per declared name, in a section group of its own per name and
// address: the linker keeps one copy of each group, so a name declared with
// two different addresses leaves two definitions of its mark and the link
// fails, where the inline slots would merge silently.
#define TB_GUEST_DECLARATION_MARK(name, address)                                         \
  __asm__(".pushsection .rodata.tb_guest_name." #name ",\"aG\",@progbits,tb_guest_name_" #name \
          "_at_" #address ",comdat\n"                                                    \
          ".globl tb_guest_name_" #name "\n"                                             \
          ".hidden tb_guest_name_" #name "\n"                                            \
          "tb_guest_name_" #name ":\n"                                                   \
          ".byte 0\n"                                                                   \
          ".popsection\n");

// Declares a guest function so it can be called (and doubled in tests) before
// or after its translation exists. One declaration per function, in the header
// of the subsystem that owns it; guest address 0 for functions the image
// description gives no address.
#define TB_DECLARE_GUEST(name, address)                                         \
  TB_GUEST_DECLARATION_MARK(name, address)                                      \
  namespace tb::slots {                                                         \
  inline constinit ::rex::GuestFunctionSlot name{#name, address};               \
  inline const ::rex::GuestSlotRegistrar name##_registrar{name};                \
  }                                                                             \
  namespace tb {                                                                \
  void name(::rex::PPCContext& ctx, uint8_t* base);                             \
  }

// Defines the translated function of a declared guest function (in namespace
// tb) and enters it in the registry.
#define TB_GUEST_FUNCTION(name)                                                        \
  namespace tb {                                                                       \
  namespace {                                                                          \
  const ::rex::GuestFunctionDefiner name##_definer{::tb::slots::name, &::tb::name,     \
                                                   ::rex::FunctionKind::kTranslated}; \
  }                                                                                    \
  }                                                                                    \
  void tb::name(::rex::PPCContext& ctx, uint8_t* base)

// Defines a host function of the port that stands in place of the translated
// function of a declared guest function; TB_CALL_ORIGINAL reaches the game's.
#define TB_REPLACE_GUEST(name, host_function)                                    \
  namespace tb {                                                                 \
  namespace {                                                                    \
  const ::rex::GuestFunctionDefiner name##_replacer{                             \
      ::tb::slots::name, &host_function, ::rex::FunctionKind::kReplacement};    \
  }                                                                              \
  }

// Calls between translated functions. The enclosing function's ctx and base
// are passed on, as the guest passes its registers.
#define TB_CALL(name) ::tb::slots::name.Call(ctx, base)
#define TB_CALL_ORIGINAL(name) ::tb::slots::name.CallOriginal(ctx, base)
#define TB_CALL_INDIRECT(guest_address) ::rex::CallIndirect(ctx, base, (guest_address))
