// Guest records are reached through typed views: each folder of game/ keeps
// its share of raw record accesses under a ceiling that only falls.
//
// A raw access is a call of Load8/16/32/64, LoadF32/F64 or the matching
// Store whose address argument is one name (a variable or a member chain,
// not an image constant k...) plus one constant (a literal or a k... offset):
// `Load32(base, chr + 28)`. An indexed address (`p + 4 * i`) is a walk and
// is not counted; a routine that really walks bytes at fixed offsets (a
// command stream, a packed message) carries the comment `walks bytes` on
// the line, or on a comment line of its own before the routine or statement
// it marks, and those are counted apart. A view use is a
// spelled View<T>, ReadRecord<T>, WriteRecord<T> or a guest_ptr's .at(): each
// binds a record once however many fields it then touches, so the view share
// printed here is a floor.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/source_tree.h"

namespace record_views {
namespace {

namespace fs = std::filesystem;

// Raw accesses per thousand record accesses, at most, per folder of game/.
const std::map<std::string, int> kRawShareCeiling = {
#include "record_views_ceilings.inc"
};

struct Counts {
  int raw = 0;
  int views = 0;
  int walks = 0;
  Counts& operator+=(const Counts& o) {
    raw += o.raw;
    views += o.views;
    walks += o.walks;
    return *this;
  }
  // Per thousand, rounded up, so a ceiling taken from it holds.
  int RawShare() const {
    const int total = raw + views;
    return total == 0 ? 0 : (raw * 1000 + total - 1) / total;
  }
};

bool is_ident(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The arguments of the call whose "(" is at open, split at top-level commas;
// empty when the parentheses do not close.
std::vector<std::string> call_arguments(std::string_view text, size_t open) {
  std::vector<std::string> args(1);
  int depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(' || c == '[' || c == '{') {
      if (depth++ > 0) args.back() += c;
    } else if (c == ')' || c == ']' || c == '}') {
      if (--depth == 0) return args;
      args.back() += c;
    } else if (c == ',' && depth == 1) {
      args.emplace_back();
    } else if (!std::isspace(static_cast<unsigned char>(c))) {
      args.back() += c;
    }
  }
  return {};
}

bool is_record_offset(const std::string& address) {
  static const std::regex pattern(R"(\(?([A-Za-z_]\w*)(?:(?:\.|->)\w+)*\+(?:0x[0-9A-Fa-f]+|[0-9]+|k[A-Z]\w*)u?\)?)");
  std::smatch m;
  if (!std::regex_match(address, m, pattern)) return false;
  const std::string name = m[1];
  return !(name.size() > 1 && name[0] == 'k' && std::isupper(static_cast<unsigned char>(name[1])));
}

constexpr std::string_view kAccessors[] = {"Load8",  "Load16",  "Load32",  "Load64",  "LoadF32",  "LoadF64",
                                           "Store8", "Store16", "Store32", "Store64", "StoreF32", "StoreF64"};
constexpr std::string_view kViews[] = {"View<", "ReadRecord<", "WriteRecord<", ".at(base"};

Counts count_record_accesses(std::string_view text) {
  Counts counts;
  // A comment line "walks bytes" marks the block that the next code line opens.
  bool block_marked = false, in_block = false, block_opened = false;
  int depth = 0;
  size_t line_start = 0;
  while (line_start < text.size()) {
    size_t line_end = text.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = text.size();
    const std::string_view line = text.substr(line_start, line_end - line_start);
    const size_t comment = line.find("//");
    const std::string_view code = line.substr(0, comment);
    const bool marked = comment != std::string_view::npos && line.find("walks bytes", comment) != std::string_view::npos;
    const bool blank = code.find_first_not_of(" \t") == std::string_view::npos;
    if (marked && blank) block_marked = true;
    if (block_marked && !blank) {
      block_marked = false;
      in_block = true;
      block_opened = false;
      depth = 0;
    }
    const bool walks = marked || in_block;
    if (in_block) {
      for (const char c : code) {
        if (c == '{') {
          ++depth;
          block_opened = true;
        } else if (c == '}') {
          --depth;
        }
      }
      // A statement without a block is marked alone.
      if (block_opened ? depth <= 0 : code.find(';') != std::string_view::npos) in_block = false;
    }
    for (const std::string_view view : kViews) {
      for (size_t at = code.find(view); at != std::string_view::npos; at = code.find(view, at + 1)) {
        if (view[0] == '.' || at == 0 || !is_ident(code[at - 1])) ++counts.views;
      }
    }
    for (size_t at = 0; at < code.size(); ++at) {
      if ((code[at] != 'L' && code[at] != 'S') || (at > 0 && is_ident(code[at - 1]))) continue;
      for (const std::string_view name : kAccessors) {
        if (code.substr(at, name.size()) != name || at + name.size() >= code.size() ||
            code[at + name.size()] != '(')
          continue;
        // The call may run over several lines.
        const std::vector<std::string> args = call_arguments(text, line_start + at + name.size());
        if (args.size() >= 2 && is_record_offset(args[1])) ++(walks ? counts.walks : counts.raw);
        break;
      }
    }
    line_start = line_end + 1;
  }
  return counts;
}

TEST(RecordViews, CountsRawAccessesAtFixedOffsetsOnly) {
  struct Case {
    const char* text;
    int raw, views, walks;
  };
  const Case cases[] = {
      {"x = Load32(base, chr + 28);", 1, 0, 0},
      {"StoreF32(base, ctx.r3.u32 + 0x10, v);", 1, 0, 0},
      {"Store8(base, r + kActionMayStopEarly, 1);", 1, 0, 0},
      {"Store32(base,\n    (record + 4),\n    v);", 1, 0, 0},
      {"x = Load32(base, kChrSlotsWord);", 0, 0, 0},
      {"x = Load32(base, kPlayerRecords + 4);", 0, 0, 0},
      {"x = Load8(base, p + i);", 0, 0, 0},
      {"x = Load32(base, p + 4 * i);", 0, 0, 0},
      {"x = Load32(base, chr);", 0, 0, 0},
      {"x = MyLoad32(base, chr + 4);", 0, 0, 0},
      {"// Load32(base, chr + 4)", 0, 0, 0},
      {"x = Load8(base, p + 3);  // walks bytes", 0, 0, 1},
      {"// walks bytes\nvoid f(uint32_t c)\n{\n  if (c) {\n    x = Load32(base, c + 4);\n  }\n  y = Load16(base, c + 2);\n}\n"
       "z = Load32(base, c + 8);",
       1, 0, 2},
      {"  // walks bytes\n  x = Load32(base, c + 4);\n  if (c) {\n    y = Load32(base, c + 8);\n  }", 1, 0, 1},
      {"auto& c = View<CharacterRecord>(base, r); c.id = Load16(base, s + 2);", 1, 1, 0},
      {"auto p = ReadRecord<PortalEntry>(base, a); WriteRecord(base, a, p); q.at(base);", 0, 2, 0},
      {"x = PlayerView<T>(base);", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const auto counts = count_record_accesses(c.text);
    EXPECT_EQ(counts.raw, c.raw) << c.text;
    EXPECT_EQ(counts.views, c.views) << c.text;
    EXPECT_EQ(counts.walks, c.walks) << c.text;
  }
}

TEST(RecordViews, RawShareOfEachFolderStaysUnderItsCeiling) {
  const fs::path root = tb::test::SourceRoot();
  ASSERT_FALSE(root.empty());
  std::map<std::string, Counts> folders;
  for (const auto& entry : fs::recursive_directory_iterator(root / "game")) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".inc")) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const fs::path rel = fs::relative(entry.path(), root / "game");
    folders[rel.begin()->string()] += count_record_accesses(text.str());
  }
  ASSERT_GT(folders.size(), 40u);

  Counts all;
  std::string table;
  for (const auto& [folder, counts] : folders) {
    all += counts;
    if (counts.raw + counts.views == 0) continue;
    char row[160];
    std::snprintf(row, sizeof row, "%-24s raw %5d  views %5d  walks %4d  raw share %5.1f%%\n", folder.c_str(),
                  counts.raw, counts.views, counts.walks, counts.RawShare() / 10.0);
    table += row;
    const auto ceiling = kRawShareCeiling.find(folder);
    if (ceiling == kRawShareCeiling.end()) {
      ADD_FAILURE() << folder << " has no ceiling: add {\"" << folder << "\", " << counts.RawShare()
                    << "} to record_views_ceilings.inc";
      continue;
    }
    EXPECT_LE(counts.RawShare(), ceiling->second)
        << folder << ": " << counts.raw << " raw record accesses against " << counts.views
        << " view uses; reach the new fields through the record's view";
  }
  std::printf("%s%-24s raw %5d  views %5d  walks %4d  raw share %5.1f%%\n", table.c_str(), "all", all.raw,
              all.views, all.walks, all.RawShare() / 10.0);
  // Three quarters of the game's record accesses, at least, go through views.
  EXPECT_LE(all.RawShare(), 250) << all.raw << " raw record accesses against " << all.views << " view uses in game/";
}

}  // namespace
}  // namespace record_views
