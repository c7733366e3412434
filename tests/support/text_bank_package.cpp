#include "support/text_bank_package.h"

#include <algorithm>

#include "game/game_menus/text_bank_builder.h"

namespace tb::test {

std::vector<uint8_t> TextBankPackage(PackageSpec spec, const std::string& allocator, const std::string& type,
                                     const TextBankTexts& texts) {
  // Built at 0: the contents' word holds their offset, which the package's
  // pointer fix turns into an address once the section is placed.
  std::vector<uint8_t> entry = TextBankFile(0, texts);
  std::fill(entry.begin(), entry.begin() + 4, 0);
  std::copy_n(type.begin(), std::min<size_t>(type.size(), 3), entry.begin());
  const auto size = static_cast<uint32_t>(entry.size());
  spec.sections = {{allocator, 4, std::move(entry)}};
  spec.symbols = {{1, 1, 0, size}};
  spec.fixups[0] = {{1, 1, {20}}};
  spec.fixups[1].clear();
  return BuildPackage(spec).bytes;
}

}  // namespace tb::test
