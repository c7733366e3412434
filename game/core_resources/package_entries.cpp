// The entries of a loaded package: the symbols of its default section other
// than the section's own symbol, walked from the last to the first.
#include "core_resources/core_resources.h"
#include "record_reads.h"

namespace tb {
namespace {


bool loaded(const PackageHandle& h) { return (h.status & tb::kStatLoaded) != 0; }

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(RegistryEntryCount, uint32_t arg1) {
  auto& h = tb::View<PackageHandle>(base, arg1);
  if (!loaded(h)) {
    return 0;
  }
  uint32_t count = tb::ReadRecord<tb::PackageHeader>(base, h.header).entry_count;
  if (h.section_symbol_key != 0) count -= 1;
  return count;
}

TB_GUEST_SIGNED_FUNCTION(EntrySymbolMatches, uint32_t arg1, uint32_t arg2) {
  auto& h = tb::View<PackageHandle>(base, arg1);
  uint32_t record = h.symbols + tb::kSymbolRecordSize * h.entry_cursor;
  Store32(base, arg2, record);
  return (Load8(base, record + tb::kSymbolSection) == h.default_section &&
          Load32(base, record + tb::kSymbolKey) != h.section_symbol_key)
             ? 1
             : 0;
}

TB_GUEST_SIGNED_FUNCTION(RegistryNextEntry, uint32_t handle, uint32_t out) {
  auto& h = tb::View<PackageHandle>(base, handle);
  if (!loaded(h)) {
    Store32(base, out, 0);
    return;
  }
  for (;;) {
    if (static_cast<int32_t>(uint32_t(h.entry_cursor)) <= 0) {
      Store32(base, out, 0);
      return;
    }
    h.entry_cursor -= 1;
    if (tb::slots::EntrySymbolMatches.Call(ctx, base, handle, out) == 1) {
      Store32(base, out, Load32(base, Load32(base, out) + tb::kSymbolOffset));
      return;
    }
  }
}
