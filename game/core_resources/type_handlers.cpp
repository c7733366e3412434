// The registry of resource types: a name, a handler and a release routine
// per type, and the three resource hook words.
#include "core_resources/core_resources.h"
#include "rex/logging.h"

namespace tb {
namespace {

// Keeps the types in three parallel guest arrays, where one index selects a type's name, handler
// and release routine. Registration appends at the count, and both call routines search by name
// before they read their array. The hook words are separate from these arrays.
int32_t type_count(const uint8_t* base) { return static_cast<int32_t>(Load32(base, tb::kTypeCount)); }

int32_t find_type(const uint8_t* base, uint32_t name) {
  int32_t count = type_count(base);
  if (count <= 0) return -1;
  const char* wanted = reinterpret_cast<const char*>(rex::GuestToHost(base, name));
  // The first match wins, so a name registered twice keeps resolving to its earlier slot. The
  // capacity test bounds the scan even if the count word is too large.
  for (int32_t i = 0; i < count && i < int32_t(tb::kTypeCapacity); ++i) {
    uint32_t type_name = Load32(base, tb::kTypeNames + 4 * i);
    if (std::strcmp(reinterpret_cast<const char*>(rex::GuestToHost(base, type_name)), wanted) == 0)
      return i;
  }
  return -1;
}

}  // namespace
}  // namespace tb

// A type past the arrays' capacity is refused.
TB_GUEST_SIGNED_FUNCTION(RegisterTypeHandler, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  int32_t i = type_count(base);
  if (i < 0 || i >= int32_t(tb::kTypeCapacity)) {
    rex::GetLogger("core")->warn("Type registry is full; type \"{}\" is not registered",
                                    reinterpret_cast<const char*>(rex::GuestToHost(base, arg1)));
    return;
  }
  // Only the name's address is kept, so the string must stay in place while lookups can reach it.
  Store32(base, tb::kTypeNames + 4 * i, arg1);
  Store32(base, tb::kTypeHandlers + 4 * i, arg2);
  Store32(base, tb::kTypeReleases + 4 * i, arg3);
  Store32(base, tb::kTypeCount, static_cast<uint32_t>(i + 1));
}

TB_GUEST_SIGNED_FUNCTION(FindTypeHandler, uint32_t type) { return find_type(base, type); }

TB_GUEST_SIGNED_FUNCTION(CallTypeHandler, uint32_t context, uint32_t entry) {
  if (Load8(base, entry) == 0) {
    return 0;
  }
  // The entry's address doubles as the name's, because the entry begins with its type name.
  int32_t i = find_type(base, entry);
  if (i < 0) {
    return 1;
  }
  uint32_t handler = Load32(base, tb::kTypeHandlers + 4 * i);
  if (handler == 0) {
    return 0;
  }
  // Any nonzero handler result becomes 2, which keeps it apart from 1 for an unknown type.
  return tb::CallRoutine(ctx, base, handler, {context, entry}) != 0 ? 2 : 0;
}

TB_GUEST_SIGNED_FUNCTION(CallTypeHandlerSecond, uint32_t entry) {
  // An unknown type gives 0 here, not an error, and the release routine's own result is returned
  // unchanged.
  int32_t i = Load8(base, entry) != 0 ? find_type(base, entry) : -1;
  uint32_t release = i >= 0 ? Load32(base, tb::kTypeReleases + 4 * i) : 0;
  if (release == 0) {
    return 0;
  }
  return tb::CallRoutine(ctx, base, release, {entry, entry});
}

TB_GUEST_SIGNED_FUNCTION(SetResourceHookA, uint32_t hook) { Store32(base, tb::kResourceHookA, hook); }
TB_GUEST_SIGNED_FUNCTION(SetResourceHookB, uint32_t hook) { Store32(base, tb::kResourceHookB, hook); }
TB_GUEST_SIGNED_FUNCTION(SetResourceHookC, uint32_t hook) { Store32(base, tb::kResourceHookC, hook); }

// The caller's registers go on to the routine unchanged.
TB_GUEST_SIGNED_FUNCTION(InvokeEntryCallback, uint32_t entry) {
  uint32_t hook = Load32(base, tb::kResourceHookC);
  if (hook == 0) return 0;
  return CallGuestAddress(ctx, base, hook, {entry});
}
