#include "launcher_files.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace tb::synth {
namespace {

// The English bank as the launcher's menu patch finds it: the texts lie in a
// pool from byte 3198 as UTF-16 (big-endian, each ending in a zero unit) and
// six-byte index records hold their place in 16-bit units from the pool.
constexpr size_t kPoolStart = 3198;
constexpr size_t kBankSize = 20000;

struct MenuText {
  size_t at;      // 0: right after the one before
  size_t record;  // its index record
  const char* text;
};
constexpr MenuText kMenuTexts[] = {
    {10618, 2274, "ACHIEVEMENTS\n"},
    {10714, 2292, "RETURN TO ARCADE\n"},
    {19510, 3096, "View your achievements"},
    {10860, 2328, "CREATE SYSTEM LINK GAME:"},
    {0, 2334, "JOIN SYSTEM LINK GAME:"},
    {12628, 2688, "System Link"},
    {0, 2694, "Xbox Live"},
};

std::vector<uint8_t> menu_text_bank() {
  std::vector<uint8_t> bank(kBankSize, 0);
  size_t p = 0;
  for (const MenuText& t : kMenuTexts) {
    if (t.at != 0) p = t.at;
    const uint32_t index = static_cast<uint32_t>((p - kPoolStart) / 2);
    for (int i = 0; i < 4; ++i) bank[t.record + 2 + i] = static_cast<uint8_t>(index >> (24 - 8 * i));
    for (const char* c = t.text; *c; ++c, p += 2) bank[p + 1] = static_cast<uint8_t>(*c);
    p += 2;
  }
  return bank;
}

constexpr const char* kArcadeInfo =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<arcade title=\"Tamberlyn Q88\" edition=\"synthetic\"/>\n";

bool write(const std::filesystem::path& path, const void* data, size_t size) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

bool WriteLauncherFiles(const std::filesystem::path& out) {
  const auto bank = menu_text_bank();
  return write(out / "ArcadeInfo.xml", kArcadeInfo, std::char_traits<char>::length(kArcadeInfo)) &&
         write(out / kMenuTextBankPath, bank.data(), bank.size());
}

}  // namespace tb::synth
