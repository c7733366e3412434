// Looking up a named resource and handing its entries to their types, and
// releasing them again.
#include <string>

#include "consolelib/crt.h"
#include "core_resources/core_resources.h"
#include "scene/scene.h"
#include "game_resource_startup/resource_startup.h"
#include "game_resource_startup/upper_calls.h"
#include "image_constants.h"
#include "rex/logging.h"

namespace {

// What a person reads when a resource file is not loaded: the file and why.
// A file that is not there is the game's to handle (some are optional); one
// that is there but cannot be read is a fault of the game data.
void log_failed_load(const uint8_t* base, uint32_t name, uint32_t errors) {
  std::string text;
  // Stops after 261 bytes even if no terminator turns up, so the read stays within the caller's
  // copy of the name.
  for (uint32_t i = 0; i < tb::kLookupNameBuffer; ++i) {
    const char c = static_cast<char>(rex::Load8(base, name + i));
    if (c == 0) break;
    text.push_back(c);
  }
  if (text.empty()) return;
  auto log = rex::GetLogger("core");
  // Tested before the other bits: once the open bit is set, the message stays at info level and
  // the warning below is not reached.
  if (errors & tb::kErrOpen) {
    log->info("Resources: '{}' is not in the game data", text);
    return;
  }
  const char* why = "could not be loaded";
  // The first matching group decides the wording. With both a read error and a bad header set, the
  // file is reported as cut short or damaged.
  if (errors & (tb::kErrHeaderRead | tb::kErrRegionRead | tb::kErrSectionRead | tb::kErrRegionExpand |
                tb::kErrSectionExpand))
    why = "is cut short or damaged";
  else if (errors & tb::kErrBadHeader)
    why = "is not a resource package";
  else if (errors & tb::kErrRegions)
    why = "has tables that do not fit its data";
  log->warn("Resources: '{}' {} (error bits {:#x}); it is left out", text, why, errors);
}

}  // namespace

// Looks the package up, gives each entry to its type's handler and stores the last entry of the
// walk in entry_out. A failed lookup sets resource_out to 0. Both there and when a handler returns
// nonzero, entry_out is not written, so the caller has to clear it beforehand, as
// OpenNamedResource does.
TB_GUEST_SIGNED_FUNCTION(FindNamedResource, uint32_t name, uint32_t resource_out, uint32_t entry_out) {
  tb::slots::SetResourceHookB.Call(ctx, base, tb::slots::SharedEmptyRoutine.guest_address());

  tb::GuestFrame frame(ctx, tb::kLookupNameBuffer + 3 + 16);
  uint32_t copy = frame.locals();
  // Rounds the name buffer up to a multiple of four: 261 becomes 264, so the entry word lies at
  // offset 264 and the scratch word at 268, inside the frame's 280 bytes.
  uint32_t entry_word = copy + ((tb::kLookupNameBuffer + 3) & ~3u);
  uint32_t scratch = entry_word + 4;
  tb::CallGuest(ctx, base, tb::slots::CrtStrncpy, {copy, name, tb::kLookupNameBuffer});
  // A strncpy that fills its count writes no terminator. Clearing byte 256 ends the copy in every
  // case and cuts longer names to 256 characters.
  Store8(base, copy + tb::kNamedResourceNameCapacity, 0);
  // The same word goes to each RegistryNextEntry call of the walk. If the package has no entries,
  // this 0 is what reaches entry_out, and OpenNamedResource then treats the name as not found.
  Store32(base, entry_word, 0);

  if (const uint32_t errors = tb::slots::RegistryLookupByName.Call(ctx, base, copy, 0u, scratch, resource_out,
                                                                   tb::kLookupGranularity);
      errors != 0) {
    Store32(base, resource_out, 0);
    log_failed_load(base, copy, errors);
    return;
  }
  uint32_t resource = Load32(base, resource_out);
  auto count = static_cast<int32_t>(tb::slots::RegistryEntryCount.Call(ctx, base, resource));
  for (int32_t i = 0; i < count; ++i) {
    tb::slots::RegistryNextEntry.Call(ctx, base, resource, entry_word);
    uint32_t entry = Load32(base, entry_word);
    if (entry == 0) continue;
    if (tb::slots::CallTypeHandler.Call(ctx, base, tb::kConst91E, entry) != 0)
      return;
  }
  Store32(base, entry_out, Load32(base, entry_word));
}

// Walks the entries as FindNamedResource does, skipping zero words. The package is released only
// after the loop, because the count and every step of the walk still need it.
TB_GUEST_SIGNED_FUNCTION(ForEachRegisteredEntry, uint32_t resource) {
  tb::GuestFrame frame(ctx, 16);
  uint32_t entry_word = frame.locals();
  Store32(base, entry_word, 0);
  auto count = static_cast<int32_t>(tb::slots::RegistryEntryCount.Call(ctx, base, resource));
  for (int32_t i = 0; i < count; ++i) {
    tb::slots::RegistryNextEntry.Call(ctx, base, resource, entry_word);
    if (uint32_t entry = Load32(base, entry_word))
      tb::slots::InvokeEntryCallback.Call(ctx, base, entry);
  }
  tb::slots::ReleasePackage.Call(ctx, base, resource);
}

// Fills the caller's record and returns its address whether the entry was found, taken from the
// fallback or not found at all, so callers tell the outcome from the entry word and not from the
// return value.
TB_GUEST_SIGNED_FUNCTION(OpenNamedResource, uint32_t record, uint32_t name, uint32_t fallback) {
  auto& r = tb::View<tb::NamedResourceRecord>(base, record);
  r.class_word = tb::kConst3074;
  r.resource = 0;
  r.entry = 0;
  tb::slots::FindNamedResource.Call(ctx, base, name, record + 4, record + 8);
  tb::CallGuest(ctx, base, tb::slots::CrtStrncpy, {record + 16, name, tb::kNamedResourceNameCapacity});
  // The field keeps its terminator even for a name that fills it.
  Store8(base, record + 16 + tb::kNamedResourceNameCapacity - 1, 0);
  if (r.entry != 0) {
    tb::slots::LoadSceneResource.Call(ctx, base, static_cast<uint32_t>(r.entry), record + 12, tb::kGameMemoryCallbacks);
    return record;
  }
  if (fallback != 0) {
    auto& f = tb::View<tb::NamedResourceRecord>(base, fallback);
    // Both records now name the same entry and scene. The resource word is not taken over, so this
    // record does not refer to the fallback's package.
    r.entry = uint32_t(f.entry);
    r.scene = uint32_t(f.scene);
    return record;
  }
  // Nothing found and nothing to fall back on: the debug menu lists it.
  tb::GuestFrame frame(ctx, tb::kNotFoundMessageSize + 2 * (tb::kNamedResourceNameCapacity + 1) + 16);
  uint32_t message = frame.locals();
  uint32_t wide = message + tb::kNotFoundMessageSize;
  uint32_t i = 0;
  // Widens the name byte by byte to 16-bit characters. The loop leaves i at 256 at most, and the
  // buffer has room for 257 characters, so the terminator stored after it fits.
  for (; i < tb::kNamedResourceNameCapacity; ++i) {
    uint8_t c = Load8(base, record + 16 + i);
    if (c == 0) break;
    Store16(base, wide + 2 * i, c);
  }
  Store16(base, wide + 2 * i, 0);
  tb::CallGuest(ctx, base, tb::slots::CrtSnprintf,
                {message, tb::kNotFoundMessageSize, tb::kResourceNotFoundFormat, wide});
  tb::ResourceCallsUp().debug_menu_add_message.Call(ctx, base, message);
  return record;
}
