#pragma once
// Guest functions: the image description, the table of guest address to host
// function pairs, and the call seam every call between translated functions
// goes through.
#include <cstdint>
#include <functional>
#include <source_location>
#include <version>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rex/memory.h"
#include "rex/ppc_context.h"

namespace rex {

// A call's place in the source, filled in at the call. Clang before 15 lacks
// the builtin the standard library's form needs, so a fuzzing build with the
// distribution's clang gets the same fields from the older builtins.
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
class SourceLocation {
 public:
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          const char* function = __builtin_FUNCTION(),
                                          unsigned line = __builtin_LINE()) {
    SourceLocation where;
    where.file_ = file;
    where.function_ = function;
    where.line_ = line;
    return where;
  }
  constexpr const char* file_name() const { return file_; }
  constexpr const char* function_name() const { return function_; }
  constexpr unsigned line() const { return line_; }

 private:
  const char* file_ = "";
  const char* function_ = "";
  unsigned line_ = 0;
};
#endif

// The description of the translated image handed to the runtime; its layout
// is an interface with the runtime.
struct PPCImageInfo {
  uint32_t code_base;
  uint32_t code_size;
  uint32_t image_base;
  uint32_t image_size;
  uint64_t function_table;  // host pointer to the GuestFunctionPair array
  uint8_t setup_crt_heap;
  uint8_t reserved_pad[7];
  uint64_t on_kernel_ready;  // host function pointer, 0 when none
  uint64_t reserved;
};
static_assert(sizeof(PPCImageInfo) == 48);

struct GuestFunctionPair {
  uint64_t guest;
  uint64_t host;  // a PPCFunc*
};

enum class FunctionKind : uint8_t { kTranslated, kReplacement, kImport };

// One guest function as callers see it. Calls read `target` only, so a call
// costs one load, a test and an indirect call; doubles and missing functions
// take the slow path out of line.
class GuestFunctionSlot {
 public:
  constexpr GuestFunctionSlot(const char* name, uint32_t guest_address)
      : name_(name), guest_address_(guest_address) {}
  GuestFunctionSlot(const GuestFunctionSlot&) = delete;
  GuestFunctionSlot& operator=(const GuestFunctionSlot&) = delete;

  void Call(PPCContext& ctx, uint8_t* base) const {
    if (PPCFunc* f = target_) [[likely]] {
      f(ctx, base);
    } else {
      CallSlow(ctx, base);
    }
  }
  // The translated function itself, bypassing a replacement (replacements
  // call it to do the game's work first).
  void CallOriginal(PPCContext& ctx, uint8_t* base) const;

  const char* name() const { return name_; }
  uint32_t guest_address() const { return guest_address_; }
  PPCFunc* implementation() const { return implementation_; }
  PPCFunc* replacement() const { return replacement_; }
  // What the function table holds for this slot: the replacement when there
  // is one, else the translated function; null while neither is built.
  PPCFunc* resolved() const { return replacement_ ? replacement_ : implementation_; }
  bool has_double() const { return double_ != nullptr; }

 private:
  friend void DefineGuestFunction(GuestFunctionSlot&, PPCFunc*, FunctionKind);
  friend void SetDouble(GuestFunctionSlot&, std::function<void(PPCContext&, uint8_t*)>);
  friend void ClearDouble(GuestFunctionSlot&);
  [[gnu::noinline]] void CallSlow(PPCContext& ctx, uint8_t* base) const;
  void Retarget();

  const char* name_;
  uint32_t guest_address_;
  PPCFunc* target_ = nullptr;
  PPCFunc* implementation_ = nullptr;
  PPCFunc* replacement_ = nullptr;
  std::function<void(PPCContext&, uint8_t*)>* double_ = nullptr;
};

// Thrown (only) to stop a guest call that reached a function that is not
// built; caught where guest code is entered (guest threads, the test bench).
// It must unwind through translated frames, which hold no host resources.
struct GuestCallStopped {
  const char* function;
  uint32_t guest_address;
  // A stop at an indirect call: who made it (a translated routine's name and
  // address, or a host function's name with caller_address 0) and where the
  // call is written. Null for a direct call.
  const char* caller = nullptr;
  uint32_t caller_address = 0;
  const char* file = nullptr;
  uint32_t line = 0;
};
// The stop as the logs give it: "Name (guest 0x...), which is not built", or
// "Caller (guest 0x...), whose indirect call to guest 0x... reaches no
// function" (a host caller gives its file and line in place of an address).
std::string DescribeStop(const GuestCallStopped& stop);

// Registry of every declared slot, filled during static initialisation.
void RegisterGuestSlot(GuestFunctionSlot& slot);
void DefineGuestFunction(GuestFunctionSlot& slot, PPCFunc* fn, FunctionKind kind);
std::span<GuestFunctionSlot* const> GuestSlots();
GuestFunctionSlot* FindGuestSlot(std::string_view name);
GuestFunctionSlot* FindGuestSlot(uint32_t guest_address);

// Where the port's routines without an image address are reached from guest
// words (class tables, factories, hooks): outside the image and the code,
// so no guest call lands there by chance.
inline constexpr uint32_t kPortRoutineBase = 0x93000000;
// The address guest words use for the slot: its own, or for a slot without
// one an address from kPortRoutineBase, the same for the whole run; indirect
// calls to it reach the slot.
uint32_t GuestRoutineAddress(GuestFunctionSlot& slot);

// Test doubles: the slot's calls (direct and through the indirect table of
// the current guest memory) go to `fn` until cleared.
void SetDouble(GuestFunctionSlot& slot, std::function<void(PPCContext&, uint8_t*)> fn);
void ClearDouble(GuestFunctionSlot& slot);
void ClearAllDoubles();

// The sorted function table of every slot that has an address and a host
// function, plus `extra` pairs, ending with the zero pair.
std::vector<GuestFunctionPair> BuildFunctionTable(std::span<const GuestFunctionPair> extra = {});

// The function table in force; set before guest code runs.
void SetFunctionTable(const GuestFunctionPair* table);
const GuestFunctionPair* CurrentFunctionTable();
// Binary search of a terminated, sorted table; null when absent.
PPCFunc* LookupFunction(const GuestFunctionPair* table, uint32_t guest_address);

namespace runtime {
// The host function of a guest address, for indirect calls the table does
// not answer; null when the address has no function.
PPCFunc* ResolveIndirectFunction(uint32_t guest_address);
}  // namespace runtime

// Writes one host pointer per function into the indirect-call table of the
// given guest memory, and remembers that memory so doubles can follow.
void FillIndirectTable(uint8_t* base, const GuestFunctionPair* table);
inline uint64_t IndirectEntryOffset(uint32_t target) {
  return uint64_t(kIndirectTableBase) + uint64_t(target - kCodeBase) * 2;
}

// Indirect call by guest address, as translated code makes it. Only a
// word-aligned target has an entry of its own; any other goes to the slow
// path, which stops the guest call. `where` is the call's place in the
// source, filled in at the call: a stop names the routine that made the call
// from it, at no cost to the calls that resolve.
[[gnu::noinline]] void CallUnresolved(PPCContext& ctx, uint8_t* base, uint32_t target,
                                      SourceLocation where = SourceLocation::current());
inline void CallIndirect(PPCContext& ctx, uint8_t* base, uint32_t target,
                         SourceLocation where = SourceLocation::current()) {
  uint32_t offset = target - kCodeBase;
  if (offset < kIndirectSpan && (offset & 3) == 0) {
    PPCFunc* f;
    std::memcpy(&f, base + IndirectEntryOffset(target), sizeof f);
    if (f) [[likely]] {
      f(ctx, base);
      return;
    }
  }
  CallUnresolved(ctx, base, target, where);
}

struct GuestSlotRegistrar {
  explicit GuestSlotRegistrar(GuestFunctionSlot& slot) { RegisterGuestSlot(slot); }
};
struct GuestFunctionDefiner {
  GuestFunctionDefiner(GuestFunctionSlot& slot, PPCFunc* fn, FunctionKind kind) {
    DefineGuestFunction(slot, fn, kind);
  }
};

}  // namespace rex
