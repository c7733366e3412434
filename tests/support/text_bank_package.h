#pragma once
// A text bank as a resource package: one entry of a type whose handler
// answers 0 (so the named lookup keeps it), its word +20 pointing at the
// bank's sorted records and texts. Shared by the tests and the synthetic
// game.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/package_writer.h"

namespace tb::test {

using TextBankTexts = std::vector<std::pair<uint16_t, std::u16string>>;

// `spec` gives the magic and signature; its sections, symbols and fixups are
// replaced. `allocator` names the section's memory entry, `type` the entry's
// resource type (at most 3 characters).
std::vector<uint8_t> TextBankPackage(PackageSpec spec, const std::string& allocator, const std::string& type,
                                     const TextBankTexts& texts);

}  // namespace tb::test
