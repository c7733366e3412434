/*
 * Answers calls from the guest program on whether a spark or a model part is left out, and patches
 * model data on the way. Parts are told apart by text in their paths; an arm goes to choose_cuffs,
 * which edits its record list in guest memory. The head decision spans calls: a classic body's
 * draw leaves a flag that the next head draw uses up, so it depends on the order in which parts
 * are drawn. Scanned lists and body file answers are kept in globals, so repeated draws need no
 * new scan or file read.
 */
#include "tb_hooks/model_fixes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <iterator>
#include <set>
#include <unordered_map>
#include <vector>

#include "game_hooks/game_hooks.h"
#include "rex/filesystem.h"
#include "rex/logging.h"
#include "render_models/render_models.h"
#include "tb_hooks/data_fixes.h"
#include "tb_hooks/door_blocks.h"
#include "tb_hooks/game_words.h"
#include "tb_hooks/watch_knob.h"

namespace tb::hooks {
namespace {

constexpr uint32_t kMissHitWord = 21268;
// Height limits relative to the body, and the flat reach squared: 3600 stands for 60 units and
// spares a square root.
constexpr float kMissBelow = -200.0f, kMissAbove = 60.0f, kMissReachSq = 3600.0f;
constexpr uint32_t kOutfitWord = 1348;
// Longest list walked, 64 KB; a start and end further apart are not followed.
constexpr uint32_t kMaxCuffList = 0x10000;
constexpr uint32_t kBlockRecord = 22, kJumpRecord = 25, kEndRecord = 29;

// The state of one arm's list: blocks holds the addresses of its block records in list order,
// saved the eight bytes each jump overwrote, with the index into blocks. last_outfit starts at -2,
// which no outfit number equals, so the first pass applies its choice.
struct CuffRecord {
  uint32_t list_start = 0;
  std::vector<uint32_t> blocks;
  std::vector<std::pair<uint32_t, std::array<uint8_t, 8>>> saved;
  int32_t last_outfit = -2;
};

std::unordered_map<uint32_t, CuffRecord> g_cuffs;
bool g_last_body_has_own_head = false;
std::string g_last_body_path;
std::set<std::string> g_own_head_bodies;
// Keeps negative answers too: a body file that could not be read counts as having no own head
// until the reset.
std::unordered_map<std::string, bool> g_body_head_cache;
std::atomic<bool> g_spark_logged{false};
std::filesystem::path g_data_folder_for_testing;

std::filesystem::path data_folder() {
  return !g_data_folder_for_testing.empty() ? g_data_folder_for_testing
                                            : GameDataFolder(rex::filesystem::GetExecutableFolder());
}

std::string path_of(const uint8_t* base, uint32_t record) {
  std::string path;
  // The name starts 16 bytes into the record; the cap of 260 ends the read where no zero byte
  // turns up.
  for (uint32_t a = record + 16; path.size() < 260; ++a) {
    const char c = static_cast<char>(Load8(base, a));
    if (c == 0) break;
    path.push_back(c);
  }
  return path;
}

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Blocks kept per outfit; the other candidates jump to the next block.
std::vector<uint32_t> kept_blocks(bool remastered, uint32_t outfit) {
  // The numbers are positions in CuffRecord::blocks and fit only lists of the expected block
  // count. Remastered outfits 1 and 5 to 8 share block 6.
  if (remastered) {
    static constexpr uint32_t kKeep[] = {10, 6, 7, 9, 8};
    return {outfit < 5 ? kKeep[outfit] : 6};
  }
  switch (outfit) {
    case 0: return {13, 10};
    case 2: return {14};
    case 3: return {8, 9};
    case 4: return {15};
    case 5: return {12, 10};
    default: return {11, 10};
  }
}

// Scans the arm's list once per list start, then patches it only when the outfit changes. Unwanted
// sleeve blocks are overwritten with jumps, so the choice stays in guest memory between draws and
// costs nothing until the next change.
void choose_cuffs(uint8_t* base, uint32_t model, bool remastered) {
  const uint32_t player = Load32(base, tb::kCurrentPlayerWord);
  if (player == 0) return;
  const uint32_t outfit = Load32(base, player + kOutfitWord);
  const uint32_t header = Load32(base, model + 8);
  const uint32_t pair = header != 0 ? Load32(base, header + 236) : 0;
  if (outfit > 8 || pair == 0) return;
  const uint32_t start = Load32(base, pair), end = Load32(base, pair + 4);
  if (start >= end || end - start > kMaxCuffList) return;
  CuffRecord& cuff = g_cuffs[model];
  // A different start means another list at this model address; the saved bytes belonged to the
  // old one and are dropped, not written back.
  if (cuff.list_start != start) {
    cuff = {};
    cuff.list_start = start;
    for (uint32_t b = start; end - b >= 4;) {
      const uint32_t h = Load32(base, b);
      const uint32_t length = h >> 16, type = (h >> 8) & 0xFF;
      // A header holds the length in its high half, then the type, then a zero byte: 0x00081900 is
      // a jump, 8 long. A length under 4 could keep the walk from advancing, and the 64-bit sum
      // cannot wrap past the end.
      if (length < 4 || (h & 0xFF) != 0 || type == kEndRecord || uint64_t(b) + length > end) break;
      if (type == kBlockRecord) cuff.blocks.push_back(b);
      b += length;
      if (b >= end) break;
    }
    const size_t expected = remastered ? 17 : 24;
    // Clearing blocks while list_start stays set makes later draws of this list return early, so
    // the warning comes once per list.
    if (cuff.blocks.size() != expected) {
      rex::GetLogger("krnl")->warn("TBCUFF {} arm: {} blocks, expected {}; sleeves left as they are",
                                   remastered ? "remastered" : "classic", cuff.blocks.size(), expected);
      cuff.blocks.clear();
    } else if (!remastered) {
      WatchKnobBlend(base, header, cuff.blocks.back(), end);
    }
  }
  if (cuff.blocks.empty() || static_cast<int32_t>(outfit) == cuff.last_outfit) return;
  // The old blocks go back before new ones are saved; otherwise a jump could be saved as if it
  // were the block's own bytes.
  for (const auto& [block, bytes] : cuff.saved) rex::WriteBytes(base, cuff.blocks[block], bytes.data(), bytes.size());
  cuff.saved.clear();
  const uint32_t first = remastered ? 6 : 8, last = remastered ? 10 : 15;
  const auto keep = kept_blocks(remastered, outfit);
  // Classic outfit 2 keeps 14: blocks 8 to 13 each jump to the next, 14 runs, and 15 jumps to 16.
  // The block count checked above guarantees that entry i + 1 exists.
  for (uint32_t i = first; i <= last; ++i) {
    if (std::find(keep.begin(), keep.end(), i) != keep.end()) continue;
    std::array<uint8_t, 8> bytes{};
    rex::ReadBytes(base, cuff.blocks[i], bytes.data(), bytes.size());
    cuff.saved.emplace_back(i, bytes);
    Store32(base, cuff.blocks[i], 0x00080000 | (kJumpRecord << 8));
    Store32(base, cuff.blocks[i] + 4, cuff.blocks[i + 1]);
  }
  cuff.last_outfit = static_cast<int32_t>(outfit);
  rex::GetLogger("krnl")->info("TBCUFF {} arm wears outfit {}", remastered ? "remastered" : "classic", outfit);
}

bool own_head(const std::string& path) {
  const auto cached = g_body_head_cache.find(path);
  if (cached != g_body_head_cache.end()) return cached->second;
  const auto file = BodyFileOfModelPath(data_folder(), path);
  const bool answer = file && BodyFileHasOwnHead(*file);
  g_body_head_cache[path] = answer;
  return answer;
}

}  // namespace

// Drops everything up to the first colon and the separators after it, because joining an absolute
// path would replace the data folder. "d:\original\char\a" becomes original/char/a below it.
std::optional<std::filesystem::path> BodyFileOfModelPath(const std::filesystem::path& data_folder,
                                                         const std::string& model_path) {
  const size_t colon = model_path.find(':');
  if (colon == std::string::npos) return std::nullopt;
  std::string rest = model_path.substr(colon + 1);
  const size_t lead = rest.find_first_not_of("\\/");
  rest = lead == std::string::npos ? std::string() : rest.substr(lead);
  // A name from guest memory opens nothing outside the data folder.
  if (rest.empty() || !rex::filesystem::GuestPathStaysInRoot(rest)) return std::nullopt;
  for (char& c : rest)
    if (c == '\\') c = '/';
  return data_folder / rest;
}

bool BodyFileHasOwnHead(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.empty()) return false;
  // The text is 12 characters long, so a shorter file cannot contain it.
  return bytes.size() < 12 || bytes.find("CP_HEADCHILD") == std::string::npos;
}

void ResetModelFixesForTesting() {
  g_cuffs.clear();
  g_last_body_has_own_head = false;
  g_last_body_path.clear();
  g_own_head_bodies.clear();
  g_body_head_cache.clear();
  g_spark_logged = false;
  g_data_folder_for_testing.clear();
}

void SetModelDataFolderForTesting(const std::filesystem::path& folder) { g_data_folder_for_testing = folder; }

}  // namespace tb::hooks

using namespace tb::hooks;

// (the shooter's frame, its r30) -> non-zero: the miss's spark is left out.
TB_GUEST_FUNCTION(tb_guard_miss_spark) {
  const uint32_t frame = ctx.r3.u32, r30 = ctx.r4.u32;
  // The answer shares r3 with the first argument, so the frame is read beforehand; from here each
  // early return keeps the spark.
  ctx.r3.u64 = 0;
  if (Load32(base, r30 + kMissHitWord) != 0) return;
  const uint32_t player = Load32(base, tb::kPlayerRecords);
  const uint32_t body = player != 0 ? Load32(base, player + 428) : 0;
  if (body == 0) return;
  const float height = LoadF32(base, frame + 116) - LoadF32(base, body + 16);
  if (height < kMissBelow || height > kMissAbove) return;
  const float dx = LoadF32(base, frame + 112) - LoadF32(base, body + 12);
  const float dz = LoadF32(base, frame + 120) - LoadF32(base, body + 20);
  // The edge counts as beside the body: dx 36 and dz 48 give exactly 3600, and the spark is left
  // out.
  if (dx * dx + dz * dz > kMissReachSq) return;
  if (!g_spark_logged.exchange(true))
    rex::GetLogger("krnl")->info("TBSHOTS a guard's miss landed beside Varrow: its spark is left out");
  ctx.r3.u64 = 1;
}

// (address of the word holding the model record) -> non-zero: not drawn.
TB_GUEST_FUNCTION(tb_model_draw_fixes) {
  const uint32_t model = Load32(base, ctx.r3.u32);
  ctx.r3.u64 = 0;
  if (model == 0) return;
  const std::string path = path_of(base, model);
  if (Model326Flag() && contains(path, "\\prop\\doorwin\\")) {
    ctx.r3.u64 = 1;
    return;
  }
  if (contains(path, "\\char\\suitlfhand\\")) {
    g_last_body_has_own_head = false;
    choose_cuffs(base, model, contains(path, "\\new\\"));
    return;
  }
  if (contains(path, "\\original\\head\\")) {
    const bool over_own_head = g_last_body_has_own_head;
    // Used up by this head, so a second head without a new body before it is drawn.
    g_last_body_has_own_head = false;
    if (!over_own_head) return;
    if (g_own_head_bodies.insert(g_last_body_path).second)
      rex::GetLogger("krnl")->info("TBHEADS {} has its own head: the separate head is left out", g_last_body_path);
    ctx.r3.u64 = 1;
    return;
  }
  // Another part between body and head breaks the pair, and that head is drawn.
  g_last_body_has_own_head = false;
  if (contains(path, "\\original\\char\\")) {
    g_last_body_has_own_head = own_head(path);
    g_last_body_path = path;
  } else if (contains(path, "\\new\\prop\\chrautoshot\\")) {
    const uint32_t other = Load32(base, model + 12);
    const uint32_t record = other != 0 ? Load32(base, other + 8) : 0;
    // Clears only the top bit of the byte (0x95 becomes 0x15), so repeating it at later draws
    // changes nothing.
    if (record != 0) Store8(base, record, Load8(base, record) & 0x7F);
  }
}
