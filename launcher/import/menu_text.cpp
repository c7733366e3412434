/*
 * Swaps fixed strings inside a binary text bank without changing its length, and repoints the
 * index records that locate them. PatchMenuText first walks every group, noting whether the old
 * and the new texts are in place and where each new one will go. Only when the old state matches
 * throughout does it edit the buffer and write the file once, so a refusal leaves the file
 * untouched.
 */
#include "import/menu_text.h"

#include <cstdint>
#include <vector>

#include "app/file_helpers.h"

namespace tb::launcher {

namespace {

constexpr size_t kPoolStart = 3198;

struct MenuString {
  size_t indexRecord;
  const char* oldText;
  const char* newText;
};

// Strings of a group lie back to back from regionStart and share its space, so one may grow where
// another shrinks: "LAN or Virtual LAN" takes 38 bytes and the emptied string 2, within the old 24
// + 20.
struct MenuTextGroup {
  size_t regionStart;
  std::vector<MenuString> strings;
};

const std::vector<MenuTextGroup>& groups() {
  static const std::vector<MenuTextGroup> table = {
      {10618, {{2274, "ACHIEVEMENTS\n", "PC SETTINGS\n"}}},
      {10714, {{2292, "RETURN TO ARCADE\n", "EXIT GAME\n"}}},
      {19510, {{3096, "View your achievements", "PC graphics & controls"}}},
      {10860,
       {{2328, "CREATE SYSTEM LINK GAME:", "CREATE LAN GAME:"},
        {2334, "JOIN SYSTEM LINK GAME:", "JOIN LAN OR VIRTUAL LAN GAME:"}}},
      {12628, {{2688, "System Link", "LAN or Virtual LAN"}, {2694, "Xbox Live", ""}}},
  };
  return table;
}

// UTF-16 big-endian units of an ASCII text and the terminating zero unit.
std::string encode(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    out.push_back('\0');
    out.push_back(*p);
  }
  out.append(2, '\0');
  return out;
}

// Counts two-byte units from the pool's start: place 10618 gives (10618 - 3198) / 2 = 3710.
uint32_t index_value(size_t place) { return static_cast<uint32_t>((place - kPoolStart) / 2); }

// Needs both the text with its terminator and a record pointing at it, whose big-endian value sits
// two bytes in. Sizes are checked first, so a short file gives false.
bool in_place(const std::string& file, size_t p, const std::string& encoded, size_t record) {
  if (p + encoded.size() > file.size() || file.compare(p, encoded.size(), encoded) != 0) return false;
  if (record + 6 > file.size()) return false;
  const auto* r = reinterpret_cast<const uint8_t*>(file.data() + record + 2);
  uint32_t value = (uint32_t{r[0]} << 24) | (uint32_t{r[1]} << 16) | (uint32_t{r[2]} << 8) | r[3];
  return value == index_value(p);
}

}  // namespace

std::string PatchMenuText(const fs::path& data_folder) {
  fs::path path = data_folder / kDefaultStrPath;
  std::string file;
  if (!ReadFileToString(path, file)) return "menu text: default.str not found";

  bool old_in_place = true;
  bool new_in_place = true;
  std::vector<size_t> lengths;
  std::vector<std::vector<size_t>> places;
  for (const auto& group : groups()) {
    size_t p = group.regionStart;
    for (const auto& s : group.strings) {
      std::string encoded = encode(s.oldText);
      if (!in_place(file, p, encoded, s.indexRecord)) old_in_place = false;
      p += encoded.size();
    }
    size_t length = p - group.regionStart;
    p = group.regionStart;
    std::vector<size_t> group_places;
    for (const auto& s : group.strings) {
      std::string encoded = encode(s.newText);
      group_places.push_back(p);
      if (!in_place(file, p, encoded, s.indexRecord)) new_in_place = false;
      p += encoded.size();
    }
    if (p - group.regionStart > length) return "menu text: replacement does not fit";
    lengths.push_back(length);
    places.push_back(std::move(group_places));
  }
  // Tested first because a patched file also fails the old check and would be reported as an
  // unexpected build.
  if (new_in_place) return "menu text: already patched";
  if (!old_in_place) return "menu text: not the expected build, left unchanged";

  for (size_t g = 0; g < groups().size(); ++g) {
    const auto& group = groups()[g];
    // Zeroing the whole region clears the tails of longer old texts, and the unchanged length
    // keeps later offsets valid.
    file.replace(group.regionStart, lengths[g], lengths[g], '\0');
    for (size_t i = 0; i < group.strings.size(); ++i) {
      const auto& s = group.strings[i];
      std::string encoded = encode(s.newText);
      file.replace(places[g][i], encoded.size(), encoded);
      uint32_t value = index_value(places[g][i]);
      char* r = file.data() + s.indexRecord + 2;
      r[0] = static_cast<char>(value >> 24);
      r[1] = static_cast<char>(value >> 16);
      r[2] = static_cast<char>(value >> 8);
      r[3] = static_cast<char>(value);
    }
  }
  if (!WriteFileAtomic(path, file)) return "menu text: could not write default.str";
  return "menu text: patched 7 strings";
}

}  // namespace tb::launcher
