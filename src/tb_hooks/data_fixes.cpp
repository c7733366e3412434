/*
 * Repairs the game's data in guest memory, once at the first frame and then on each tick.
 * FirstFrameFixes must come before the first StageFixesTick, because it records the values that
 * StagePatches later writes back. The two memory scans keep a cursor and cover one chunk a frame,
 * so a full pass is spread over many frames. Stage changes reset the scan state, and the counters
 * count ticks, so StageFixesTick should run once a frame. The state is plain globals for the
 * tick's thread, except the atomic rename request.
 */
#include "tb_hooks/data_fixes.h"

#include <array>
#include <atomic>
#include <cstring>

#include "game_hooks/game_hooks.h"
#include "stage_words/stage_words.h"
#include "players/player_hooks.h"
#include "players/player_identity.h"
#include "render_models/render_models.h"
#include "rex/logging.h"
#include "stage_objects/setup_records.h"
#include "tb_hooks/game_words.h"
#include "tb_hooks/guest_scan.h"
#include "tb_portraits/portraits.h"

namespace tb::hooks {
namespace {

constexpr uint32_t kSecondPlayerEntry = kPlayerRecords + 4;
constexpr uint32_t kBodyRecordWord = 428;  // PlayerRecord: the body's position record
// Bounds both directions of the list walk, so a list that loops back on itself cannot hang the
// frame.
constexpr uint32_t kListSteps = 4096;
constexpr uint8_t kRoomEnd = 255;
// Seven rooms and the end mark fill the eight bytes at 48 to 55 of a position record.
constexpr uint32_t kMaxRooms = 7;

// The unpatched value is 0 until FirstFrameFixes reads the real one from guest memory.
struct StagePatch {
  int32_t stage;
  uint32_t address;
  int16_t patched;
  uint16_t unpatched;
};

constexpr std::array<uint32_t, 2> kStage27 = {0x827FE8AE, 0x82808ADE};
constexpr std::array<uint32_t, 11> kStage26A = {0x827B7FE4, 0x827B8004, 0x827B800C, 0x827B803C,
                                                0x827C5824, 0x827C5B94, 0x827C5B9C, 0x827C5BBC,
                                                0x827C5BD4, 0x827C5BDC, 0x827C5BFC};
constexpr std::array<uint32_t, 22> kStage26B = {
    0x827B7FEC, 0x827B7FF4, 0x827B8014, 0x827B8034, 0x827B8F3C, 0x827B8F5C, 0x827B8F64, 0x827B8FEC,
    0x827C582C, 0x827C5A74, 0x827C5B14, 0x827C5B1C, 0x827C5B3C, 0x827C5B54, 0x827C5B5C, 0x827C5B7C,
    0x827C5B8C, 0x827C5BAC, 0x827C5BB4, 0x827C5BCC, 0x827C5BEC, 0x827C5BF4};
constexpr std::array<uint32_t, 11> kStage26C = {0x827B8F44, 0x827B8F4C, 0x827B8F6C, 0x827B8FE4,
                                                0x827C5A7C, 0x827C5B0C, 0x827C5B2C, 0x827C5B34,
                                                0x827C5B4C, 0x827C5B6C, 0x827C5B74};
constexpr std::array<uint32_t, 2> kStage26D = {0x827BE24E, 0x827BE3DE};
constexpr std::array<uint32_t, 1> kStage26E = {0x827BDA86};

std::vector<StagePatch> make_patch_table() {
  std::vector<StagePatch> t;
  auto add = [&t](int32_t stage, int16_t value, const auto& addresses) {
    for (uint32_t a : addresses) t.push_back({stage, a, value, 0});
  };
  add(27, 0, kStage27);
  add(26, -48, kStage26A);
  add(26, -92, kStage26B);
  add(26, -49, kStage26C);
  add(26, 3492, kStage26D);
  add(26, 3740, kStage26E);
  return t;
}

constexpr std::array<uint32_t, 5> kFixedRecords = {0x82DDD220, 0x82DDD610, 0x82DDD70C, 0x82DDE5D0, 0x82DDE6CC};
constexpr uint32_t kCreditsRecordSize = 128, kCreditsRecordCount = 22;
constexpr uint32_t kHiddenFlag = 0x00010000;

// A rescan is a request that came while a pass was running. A last_classic of 255 means no
// graphics mode has been seen yet, and a countdown of -1 that no delayed pass is due.
struct DoorScan {
  uint32_t last_header = 0;
  uint32_t frames = 0;
  bool idle = true;
  uint32_t cursor = 0;
  bool rescan = false;
  uint32_t count = 0;
  std::vector<FoundDoorBlock> found;
  uint8_t last_classic = 255;
  int32_t countdown = -1;
};

struct CreditsScan {
  uint32_t frames = 0;
  bool idle = true;
  uint32_t cursor = 0;
  uint32_t count = 0;
};

std::vector<StagePatch> g_patches = make_patch_table();
DoorScan g_doors;
CreditsScan g_credits;
bool g_model326 = false;
int32_t g_model326_countdown = 0;
std::atomic<bool> g_rename_pending{false};
bool g_rename_in_progress = false;

int32_t stage(const uint8_t* base) { return LoadS32(base, kCurrentStage); }

// Calls fn(position record) for each record of the world list the first
// player's body lies in.
template <class Fn>
void walk_world_list(const uint8_t* base, Fn&& fn) {
  const uint32_t player = Load32(base, kPlayerRecords);
  if (player == 0) return;
  uint32_t record = Load32(base, player + kBodyRecordWord);
  if (record == 0) return;
  for (uint32_t i = 0; i < kListSteps; ++i) {
    const uint32_t prev = Load32(base, record + 40);
    if (prev == 0) break;
    record = prev;
  }
  for (uint32_t i = 0; i < kListSteps && record != 0; ++i) {
    fn(record);
    record = Load32(base, record + 44);
  }
}

// Appends the missing rooms and moves the end mark behind them: {26, 255} with 26, 27 and 30
// wanted becomes {26, 27, 30, 255}. Rooms already listed are skipped, so repeated calls change
// nothing more. A list that already holds seven rooms is left as it is.
void ensure_rooms(uint8_t* base, uint32_t record, std::initializer_list<uint8_t> rooms) {
  const uint32_t list = record + 48;
  for (uint8_t room : rooms) {
    uint32_t n = 0;
    bool present = false;
    for (; n < kMaxRooms && Load8(base, list + n) != kRoomEnd; ++n) present = present || Load8(base, list + n) == room;
    if (present || n >= kMaxRooms) continue;
    Store8(base, list + n, room);
    Store8(base, list + n + 1, kRoomEnd);
  }
}

// Searches one chunk for copies of the reference blocks, at 16-byte steps. The first byte is
// tested against a table, then the first word, and the full compare runs just for what is left,
// which keeps a chunk affordable within a frame.
void door_chunk(uint8_t* base) {
  const auto& refs = SeeThroughBlocks();
  std::array<bool, 256> filter{};
  std::vector<uint32_t> first_words(refs.size(), 0);
  for (size_t i = 0; i < refs.size(); ++i) {
    if (refs[i].empty()) continue;
    // Guest words are big-endian, so the first byte goes highest to match Load32. A reference
    // block that is not empty must have at least four bytes.
    first_words[i] = uint32_t(refs[i][0]) << 24 | uint32_t(refs[i][1]) << 16 | uint32_t(refs[i][2]) << 8 | refs[i][3];
    filter[refs[i][0]] = true;
  }
  const bool classic = Load8(base, kGraphicsMode) != 0;
  const uint64_t chunk_end = std::min<uint64_t>(uint64_t(g_doors.cursor) + kScanChunk, kPhysicalWindowEnd);
  uint64_t at = g_doors.cursor;
  while (at < chunk_end) {
    const auto region = rex::NextGuestRegion(static_cast<uint32_t>(at));
    if (!region || region->base >= chunk_end) break;
    const uint64_t region_end = std::min<uint64_t>(region->end(), kPhysicalWindowEnd);
    const uint64_t stop = std::min(region_end, chunk_end);
    for (uint64_t p = (uint64_t(region->base) + 15) & ~uint64_t(15); p < stop; p += 16) {
      const auto a = static_cast<uint32_t>(p);
      if (!filter[Load8(base, a)]) continue;
      const uint32_t word = Load32(base, a);
      for (size_t i = 0; i < refs.size(); ++i) {
        // The limit is the end of the region, not of the chunk, so a block that starts in this
        // chunk and runs into the next is still found.
        if (refs[i].empty() || first_words[i] != word || p + refs[i].size() > region_end) continue;
        if (std::memcmp(rex::GuestToHost(base, a), refs[i].data(), refs[i].size()) != 0) continue;
        // Later passes can meet the same address again, and the list must hold it once.
        bool known = false;
        for (const auto& f : g_doors.found) known = known || f.address == a;
        if (!known) g_doors.found.push_back({a, i});
        SolidifyDoorBlock(base, {a, i}, classic);
        ++g_doors.count;
        break;
      }
    }
    at = stop;
  }
  g_doors.cursor = static_cast<uint32_t>(chunk_end);
  if (chunk_end < kPhysicalWindowEnd) return;
  if (g_doors.count > 0)
    rex::GetLogger("krnl")->info("TBDOORS {} see-through door blocks made solid", g_doors.count);
  // With a rescan waiting the scan stays active, and the next frame begins a new pass at the
  // window's start.
  g_doors.idle = !g_doors.rescan;
  g_doors.cursor = kPhysicalWindowStart;
  g_doors.rescan = false;
  g_doors.count = 0;
}

constexpr uint8_t kCreditsList[16] = {0x00, 0x08, 0x1A, 0x00, 0x00, 0x00, 0x47, 0x02,
                                      0x00, 0x0C, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x50};
constexpr uint8_t kCreditsLead[8] = {0x00, 0x0C, 0x0C, 0x00, 0x00, 0x00, 0x01, 0x48};
constexpr uint32_t kCreditsLeadBack = 444;

// Searches one chunk of the credits window for the list bytes that also have the lead bytes 444
// before them. The window is 0x10000000 bytes and a chunk 0x1000000, so a pass takes 16 frames.
void credits_chunk(uint8_t* base) {
  const uint64_t chunk_end = std::min<uint64_t>(uint64_t(g_credits.cursor) + kScanChunk, kCreditsWindowEnd);
  ForEachTakenSpan(g_credits.cursor, chunk_end, [&](uint32_t start, uint64_t end) {
    const auto region = rex::QueryGuestRegion(start);
    const uint64_t region_end = region ? region->end() : end;
    // The 48 bytes must lie in the region but may cross the chunk's end, so a list on the border
    // is not lost.
    for (uint64_t p = (uint64_t(start) + 3) & ~uint64_t(3); p < end && p + 48 <= region_end; p += 4) {
      const auto a = static_cast<uint32_t>(p);
      const uint8_t* h = rex::GuestToHost(base, a);
      if (h[1] != 0x08 || h[2] != 0x1A || std::memcmp(h, kCreditsList, 16) != 0) continue;
      // The address test comes first, as it keeps the look back from reading below the window.
      if (a < kCreditsWindowStart + kCreditsLeadBack ||
          std::memcmp(rex::GuestToHost(base, a - kCreditsLeadBack), kCreditsLead, 8) != 0)
        continue;
      // This word was 0x00004702, so a changed list no longer matches and a later pass does not
      // count it again.
      Store32(base, a + 4, 0x00004703);
      Store32(base, a + 16, 0x00000001);
      ++g_credits.count;
    }
  });
  g_credits.cursor = static_cast<uint32_t>(chunk_end);
  if (chunk_end < kCreditsWindowEnd) return;
  if (g_credits.count > 0)
    rex::GetLogger("krnl")->info("TBCE credits jungle: {} backdrop lists drawn opaque", g_credits.count);
  g_credits.idle = true;
}

}  // namespace

// The function object is made on the first call, so another part can install its corrector during
// static start-up, whatever the order.
std::function<void(uint8_t*)>& DataCorrector() {
  static std::function<void(uint8_t*)> corrector;
  return corrector;
}

void FirstFrameFixes(uint8_t* base) {
  if (DataCorrector()) DataCorrector()(base);
  ApplyPortraitSlots(base);
  for (uint32_t r : kFixedRecords) {
    // Only a record that still holds the expected value is touched. The write changes that value,
    // so a second call passes it by.
    if (Load16(base, r) != 0x0099) continue;
    Store16(base, r, 0x0098);
    Store8(base, r + 4, Load8(base, r + 4) | 0x08);
    Store32(base, r + 152, 0);
  }
  uint32_t plants = 0;
  for (uint32_t i = 0; i < kCreditsRecordCount; ++i) {
    const uint32_t r = kCreditsSetupRecords + kCreditsRecordSize * i;
    const uint16_t model = Load16(base, r + 4);
    // The first record that does not look as expected ends the loop, so a different table is not
    // written over.
    if (Load8(base, r + 3) != 3 || (model != 316 && model != 317 && model != 111 && model != 109)) break;
    const uint32_t flags = Load32(base, r + 12);
    if ((flags & kHiddenFlag) == 0) continue;
    Store32(base, r + 12, flags & ~kHiddenFlag);
    ++plants;
  }
  auto log = rex::GetLogger("krnl");
  if (plants > 0) log->info("TBCE credits jungle: {} plants and palms made drawable", plants);
  log->info("TBCE community data bug-fixes applied");
  // This comes last so that the corrector's changes count as unpatched values. It must also run
  // while no stage patch is in place, or the patched values would be taken for the unpatched ones.
  for (auto& p : g_patches) p.unpatched = Load16(base, p.address);
}

// Compares on each tick, so the values go back by themselves when the second player or the stage
// goes. On stage 26 with two players the word at 0x827B7FE4 becomes -48, stored as 0xFFD0, and
// later returns to what FirstFrameFixes read.
void StagePatches(uint8_t* base) {
  const bool second = Load32(base, kSecondPlayerEntry) != 0;
  const int32_t now = stage(base);
  for (const auto& p : g_patches) {
    const uint16_t wanted = second && p.stage == now ? static_cast<uint16_t>(p.patched) : p.unpatched;
    if (Load16(base, p.address) != wanted) Store16(base, p.address, wanted);
  }
}

// Runs on each tick of the stage, so rooms the game drops from a list are put back at the next
// one.
void Stage20RoomLists(uint8_t* base) {
  if (stage(base) != 20) return;
  walk_world_list(base, [base](uint32_t record) {
    if (Load8(base, record) != 1) return;
    const uint32_t object = Load32(base, record + 8);
    if (object == 0 || Load16(base, object + 4) != 93) return;
    const uint16_t pad = Load16(base, object + 6);
    if (pad == 10032) ensure_rooms(base, record, {26, 27, 30});
    if (pad == 10033) ensure_rooms(base, record, {17, 18});
  });
}

void SeeThroughDoorsTick(uint8_t* base) {
  if (stage(base) == kFrontEndStage) {
    // With the header forgotten, the next stage counts as new even if its setup lies at the same
    // address.
    g_doors.last_header = 0;
    g_doors.found.clear();
    g_doors.idle = true;
    g_doors.rescan = false;
    return;
  }
  const uint32_t header = Load32(base, kSetupHeaderWord);
  // A new setup header means other data in memory, so the found addresses no longer hold and the
  // frame count starts again.
  if (header != g_doors.last_header) {
    g_doors.frames = 0;
    g_doors.found.clear();
    g_doors.idle = true;
    g_doors.rescan = false;
    g_doors.last_header = header;
  }
  const uint8_t classic = Load8(base, kGraphicsMode);
  if (classic != g_doors.last_classic) {
    if (g_doors.last_classic != 255) {
      // Blocks already found follow a change of graphics mode at once. A full pass comes about ten
      // ticks later for blocks not yet known.
      for (const auto& f : g_doors.found) SolidifyDoorBlock(base, f, classic != 0);
      g_doors.countdown = 10;
    }
    g_doors.last_classic = classic;
  }
  const uint32_t c = g_doors.frames++;
  // The count starts at 0, so passes are asked for on the 2nd, 30th and 120th tick. The later ones
  // catch blocks that were not in memory before.
  bool wanted = c == 1 || c == 29 || c == 119;
  if (g_doors.countdown >= 0) wanted = wanted || g_doors.countdown-- == 0;
  if (wanted) {
    if (g_doors.idle) {
      g_doors.idle = false;
      g_doors.cursor = kPhysicalWindowStart;
      g_doors.count = 0;
    } else {
      // A running pass is not restarted. Requests made during it merge into one more pass after
      // its end.
      g_doors.rescan = true;
    }
  }
  if (!g_doors.idle) door_chunk(base);
}

// Looks at the objects on every fourth tick and keeps the answer in between. The flag needs at
// least one object of model 326, and all of them at 90% or more of their full value: with a full
// value of 100, one at 80 clears it. An object whose full value is 0 also keeps it clear.
void Model326Tick(uint8_t* base) {
  if (stage(base) != 32) {
    g_model326 = false;
    return;
  }
  if (--g_model326_countdown > 0) return;
  g_model326_countdown = 4;
  uint32_t seen = 0, passing = 0;
  walk_world_list(base, [&](uint32_t record) {
    if (Load8(base, record) != 2) return;
    const uint32_t object = Load32(base, record + 8);
    if (object == 0 || Load16(base, object + 4) != 326) return;
    ++seen;
    const float full = LoadF32(base, object + 132), now = LoadF32(base, object + 180);
    if (full > 0 && now >= 0.9f * full) ++passing;
  });
  g_model326 = seen > 0 && passing == seen;
}

bool Model326Flag() { return g_model326; }

void CreditsBackdropTick(uint8_t* base) {
  if (stage(base) != 54) {
    g_credits = {};
    return;
  }
  const uint32_t c = g_credits.frames++;
  // A pass begun at count 1 ends at count 16, well before the next one at 59, so no rescan request
  // is needed here.
  if (g_credits.idle && (c == 1 || c == 59 || c == 179)) {
    g_credits.idle = false;
    g_credits.cursor = kCreditsWindowStart;
    g_credits.count = 0;
  }
  if (!g_credits.idle) credits_chunk(base);
}

void BootSkip(uint8_t* base) {
  // A jump that is already pending is left alone, and the one stored below stops this from
  // repeating until the game has taken it.
  if (LoadS32(base, kCurrentScreen) != 2 || LoadS32(base, kJumpScreen) != -1) return;
  Store32(base, kBackSteps, 1);
  Store32(base, kBackSteps + 4, 0);
  Store32(base, kJumpScreen, 3);
  rex::GetLogger("krnl")->info("TBBOOT skipped the Halvery-logo joke screen");
}

void RequestPlayerRename() { g_rename_pending.store(true); }
bool RenameInProgress() { return g_rename_in_progress; }

void RenameTick(rex::PPCContext& ctx, uint8_t* base) {
  // Taking the request clears it in one step, so several name changes between two ticks lead to
  // one update.
  if (!g_rename_pending.exchange(false)) return;
  bool user0 = false;
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t slot = Load32(base, kPlayerSlots + 4 * i);
    if (slot != 0 && Load8(base, slot + kSlotInUse) != 0 && Load32(base, slot + 1368) == 0) user0 = true;
  }
  if (!user0) return;  // dropped: the next name change asks again
  const rex::PPCContext saved = ctx;
  // The call gets its own stack space, aligned to 16 and 1024 bytes below the present frame, so it
  // does not write over it. A pointer of 0x70012348 becomes 0x70011F40.
  ctx.r1.u64 = (ctx.r1.u32 & ~0xFu) - 1024;
  ctx.r3.u64 = 0;
  g_rename_in_progress = true;
  // The destructor clears the flag however the call ends. The flag must cover this call alone,
  // because RenameIdentityHook acts whenever it is set.
  struct Clear {
    ~Clear() { g_rename_in_progress = false; }
  } clear;
  slots::UpdatePlayerIdentities.Call(ctx, base);
  ctx = saved;
  rex::GetLogger("krnl")->info("TBNAME the game picked up the new player name");
}

void StageFixesTick(rex::PPCContext& ctx, uint8_t* base) {
  StagePatches(base);
  Stage20RoomLists(base);
  SeeThroughDoorsTick(base);
  Model326Tick(base);
  CreditsBackdropTick(base);
  BootSkip(base);
  XtrackTimersTick(ctx, base);
  MusicRepairsTick(ctx, base);
  RenameTick(ctx, base);
}

// The found list is passed by reference, so the view shows later changes to it, while the other
// members are copies.
DoorScanView DoorScanState() { return {g_doors.idle, g_doors.cursor, g_doors.rescan, g_doors.found}; }

// The patch table is rebuilt with unpatched values of 0, so FirstFrameFixes has to run again
// before StagePatches.
void ResetDataFixesForTesting() {
  g_patches = make_patch_table();
  g_doors = {};
  g_credits = {};
  g_model326 = false;
  g_model326_countdown = 0;
  g_rename_pending = false;
  g_rename_in_progress = false;
}

}  // namespace tb::hooks

TB_GUEST_FUNCTION(RenameIdentityHook) {
  // During RenameTick's call this stores 1 at the address in r3. At other times it writes nothing.
  if (tb::hooks::RenameInProgress()) Store32(base, ctx.r3.u32, 1);
}
