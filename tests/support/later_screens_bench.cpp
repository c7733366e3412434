/*
 * Prepares the guest memory and function doubles that the later front-end screens run against.
 * SetUp starts the base bench, registers doubles for the hooks, the network, the sessions and the
 * showcase model, writes the memory they need and installs everything last. Doubles that capture
 * the bench read its fields when they are called, so a test can change those after SetUp. The list
 * doubles read guest words that FoundGames and Sessions write, and calls to doubles made with Stub
 * are logged for NetCalls.
 */
#include "net_records/properties.h"
#include "support/later_screens_bench.h"

#include <array>
#include <utility>

#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/character_bodies.h"
#include "characters/character_drawing.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_random/core_random.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/later_screens.h"
#include "players/profile_progress.h"
#include "game_audio/game_audio.h"
#include "front_end_setup/screen_hooks.h"
#include "game_menus/settings_page_hooks.h"
#include "players/net_players.h"
#include "game_menus/player_table.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/lobby_cycle.h"
#include "lobby_control/session_control.h"
#include "matchmaking/stats_tasks.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "players/user_presence.h"
#include "matchmaking/matchmaking.h"
#include "net_records/peer_table.h"
#include "matchmaking/session_search.h"
#include "net_session/discovery.h"
#include "net_session/hosting.h"
#include "net_session/system_link_discovery.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/system_link.h"
#include "net_transport/property_core.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "render_text/render_text.h"
#include "game_state.h"
#include "image_constants.h"
#include "net_session/leaving.h"

namespace tb::test {

namespace {

// The options menu's row to game item, as the port maps it.
uint32_t options_item(uint32_t row) {
  // Six rows share item 2, so row 5 gives 2, while row 8 gives 3 and a row past it gives 4.
  switch (row) {
    case 0: return 0;
    case 2: return 1;
    case 8: return 3;
    case 1: case 3: case 4: case 5: case 6: case 7: return 2;
    default: return 4;
  }
}

}  // namespace

void LaterScreensBench::SetUp() {
  FrontEndBench::SetUp();
  RecordDrawing();

  // The port's hooks.
  Record(slots::FrontEndValue50Hook, [](PPCContext& c, uint8_t* b) { Store32(b, c.r3.u32, 50); });
  // Hooks of this kind get a guest address in r3 and answer by overwriting the word there, not
  // through a return value.
  Record(slots::Screen25ItemOffHook, [](PPCContext& c, uint8_t* b) { Store32(b, c.r3.u32, 0); });
  Record(slots::tb_fix_mp_menu_branch);
  Record(slots::UpdateMenuItemsHook, [](PPCContext& c, uint8_t* b) { Store32(b, c.r3.u32, 9); });
  // Unlike its neighbours this hook answers in r3, with 1 for a word below 10, and leaves the word
  // itself unchanged.
  Double(slots::PointerItemLimitHook, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Load32(b, c.r3.u32) < 10 ? 1 : 0; });
  // The word is both input and output: row 8 goes in and item 3 comes out.
  Record(slots::OptionsItemChosenHook, [](PPCContext& c, uint8_t* b) { Store32(b, c.r3.u32, options_item(Load32(b, c.r3.u32))); });
  DoubleReturning(slots::tb_lan_refresh_update, 0);
  DoubleReturning(slots::NetChoiceHeldHook, 0);
  Double(slots::SettingsPageInputHook, [this](PPCContext& c, uint8_t*) { c.r3.u64 = settings_page_ ? 1 : 0; });
  // A row_select_ of -2 leaves the caller's word alone; any other value, -1 included, is written
  // over it.
  Record(slots::ExtraRowsInputHook, [this](PPCContext& c, uint8_t* b) {
    if (row_select_ != -2) Store32(b, c.r3.u32, static_cast<uint32_t>(row_select_));
  });

  // The network, the sessions and the dialogs.
  Double(slots::NetModeGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = net_mode_; });
  Record(slots::LobbyMessageSend);
  Record(slots::NetMultiplayerFlagSet);
  // Flags 0 to 19 are kept; a higher number reads as not set. A flag stays set over repeated reads
  // until the clearing double below resets it.
  Double(slots::NetEventFlagGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 < 20 && event_flags_[c.r3.u32]; });
  Record(slots::NetEventFlagClear, [this](PPCContext& c, uint8_t*) {
    if (c.r3.u32 < 20) event_flags_[c.r3.u32] = false;
  });
  Record(slots::NetEventFlagsClearAll);
  DoubleReturning(slots::NetStatusBlockAddr, kStatusBlock);
  DoubleReturning(slots::NetConfigGet, 7);
  DoubleReturning(slots::NetSessionObjectGetAlias, kSessionObject);
  Record(slots::PropertySetBool);
  Double(slots::TimedMessageActive, [this](PPCContext& c, uint8_t*) { c.r3.u64 = timed_active_ ? 1 : 0; });
  Record(slots::PostTimedMessage);
  Record(slots::LayoutMenuItems);
  DoubleReturning(slots::SessionControlGet, kControl);
  Double(slots::FindOnlinePlayerSlot, [this](PPCContext& c, uint8_t*) { c.r3.u64 = online_slot_; });
  Double(slots::PlayerSlotUserId, [this](PPCContext& c, uint8_t*) { c.r3.u64 = user_id_; });
  Double(slots::PlayerSlotWord3276, [this](PPCContext& c, uint8_t*) { c.r3.u64 = friends_; });
  // Answers with a record's address, not a count: index 3 in r4 writes the 64-bit value 0x7003 at
  // kFriends + 48 and returns that address.
  Double(slots::PlayerSlotCount3276, [](PPCContext& c, uint8_t* b) {
    const uint32_t record = kFriends + 16 * c.r4.u32;
    Store64(b, record, 0x7000 + c.r4.u32);
    c.r3.u64 = record;
  });
  DoubleReturning(slots::PlayerSlotFlags42520, 1);
  DoubleReturning(slots::NetPlayerNumberForUser, 0);
  DoubleReturning(slots::AnySlotFlagSet, 0);
  DoubleReturning(slots::GetModeIndex, 5);
  WriteU32(kLobbyManagerInstance, kNetGameRecord);
  WriteU32(kSlot + 1368, 0);

  Stub(slots::DiscoveryProbeSend, "DiscoveryProbeSend");
  Stub(slots::FoundGamesClear, "FoundGamesClear");
  Stub(slots::DiscoveryActiveGet, "DiscoveryActiveGet", [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Stub(slots::DiscoveryElapsedMs, "DiscoveryElapsedMs", [](PPCContext& c, uint8_t*) { c.r3.u64 = 2001; });
  // The count is the word just before the first entry, where FoundGames puts it.
  Stub(slots::FoundGamesCount, "FoundGamesCount", [](PPCContext& c, uint8_t* b) { c.r3.u64 = Load32(b, kFoundGames - 4); });
  // games_gone_ makes the entries vanish while the count stays, as with a list emptied between the
  // two calls. An index at or past the count, or above 99, also gives 0.
  Stub(slots::FoundGameEntry, "FoundGameEntry", [this](PPCContext& c, uint8_t* b) {
    const uint32_t i = c.r3.u32;
    c.r3.u64 = !games_gone_ && i < Load32(b, kFoundGames - 4) && i < 100 ? kFoundGames + 120 * i : 0;
  });
  Stub(slots::SessionJoinStart, "SessionJoinStart");
  Stub(slots::MatchStartPlayersSetup, "MatchStartPlayersSetup");
  Stub(slots::MatchStartPrepare, "MatchStartPrepare");
  Stub(slots::GamerCardQueryA, "GamerCardQueryA");
  // Copies the 64-bit ids during the call, because the array at r5 may not outlive it. r6 is their
  // number, at most 200 are kept, and each call replaces the previous list.
  Stub(slots::GamerCardTaskA, "GamerCardTaskA", [this](PPCContext& c, uint8_t* b) {
    id_list_.clear();
    for (uint32_t i = 0; i < c.r6.u32 && i < 200; ++i) id_list_.push_back(Load64(b, c.r5.u32 + 8 * i));
    // The 32-bit cast clears the upper half of r3, so a slot of -1 is returned as 0xFFFFFFFF.
    c.r3.u64 = static_cast<uint32_t>(task_slot_);
  });
  using NamedSlot = std::pair<rex::GuestFunctionSlot*, const char*>;
  for (auto [address, name] : {NamedSlot{&slots::GamerCardTaskB, "GamerCardTaskB"}, NamedSlot{&slots::GamerCardTaskC, "GamerCardTaskC"}})
    Stub(*address, name, [this](PPCContext& c, uint8_t*) { c.r3.u64 = static_cast<uint32_t>(task_slot_); });
  // Some log names differ from the slot's: this one is found in NetCalls as "NetStatusWordGet",
  // and SearchStart as "SessionContextSetB". With r3 at the status block, +44 is the count that
  // Sessions writes.
  Stub(slots::SearchResultCountGet, "NetStatusWordGet", [](PPCContext& c, uint8_t* b) { c.r3.u64 = Load32(b, c.r3.u32 + 44); });
  Stub(slots::SearchEntryDataWordGet, "StatusEntryWordGet",
       [](PPCContext& c, uint8_t* b) { c.r3.u64 = Load32(b, c.r3.u32 + 128 + 4 * c.r4.u32); });
  // This getter and the next two add the entry index in r4 to a base of their own, so entry 2
  // gives 0xA002, 0xB002 and 0xC002, and a value shows which getter and entry it came from.
  Stub(slots::SearchEntrySessionIdGet, "StatusEntryCallA", [](PPCContext& c, uint8_t*) { c.r3.u64 = 0xA000 + c.r4.u32; });
  Stub(slots::StatusEntryCallB, "StatusEntryCallB", [](PPCContext& c, uint8_t*) { c.r3.u64 = 0xB000 + c.r4.u32; });
  Stub(slots::SearchEntryHostAddressGet, "StatusEntryCallC", [](PPCContext& c, uint8_t*) { c.r3.u64 = 0xC000 + c.r4.u32; });
  for (auto [address, name] :
       {NamedSlot{&slots::SessionFixedPropertySet, "SessionFixedPropertySet"}, NamedSlot{&slots::SessionContextSetA, "SessionContextSetA"},
        NamedSlot{&slots::SessionContextApplyA, "SessionContextApplyA"}, NamedSlot{&slots::SessionContextApplyB, "SessionContextApplyB"},
        NamedSlot{&slots::SessionContextApplyC, "SessionContextApplyC"}, NamedSlot{&slots::SearchStart, "SessionContextSetB"}})
    Stub(*address, name);

  // The showcase's model and its neighbours.
  Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) {
    // Plays back random_ in order and returns 0 once it is used up, so a test lists only the draws
    // that matter to it.
    c.r3.u64 = next_random_ < random_.size() ? random_[next_random_++] : 0;
  });
  Record(slots::CreateCharacterModelPlain, [](PPCContext& c, uint8_t*) { c.r3.u64 = kShowModel; });
  Record(slots::AnimStart);
  Record(slots::RandomHeadForBody, [](PPCContext& c, uint8_t*) { c.r3.u64 = 60; });
  Record(slots::BodyModelOf, [](PPCContext& c, uint8_t*) { c.r3.u64 = kShowModelData; });
  for (rex::GuestFunctionSlot* s :
       SlotList{&slots::SetModelDrawFlag, &slots::AnimSetRootScale, &slots::ModelSetRootAngle, &slots::AnimRampTimeRate,
        &slots::AnimAdvance, &slots::SetModelDisplayFlag, &slots::SetModelOverlayAlpha, &slots::ModelUpdateRootNode,
        &slots::MatrixIdentity, &slots::MatrixTransformPoint, &slots::MatrixLookAt, &slots::SelectShaderTechnique,
        &slots::SetModelDrawParameter, &slots::ModelRefreshSelectors})
    Record(*s);
  DoubleReturning(slots::CurrentPoolAlloc, kPool);
  // The address goes into the word at +12 of the structure in r4, not into r3.
  Record(slots::AnimUpdateMatrices, [](PPCContext& c, uint8_t* b) { Store32(b, c.r4.u32 + 12, kShowParts); });
  Double(slots::ModelGetRootPosition, [](PPCContext& c, uint8_t* b) {
    StoreF32(b, c.r4.u32, 1.0f);
    StoreF32(b, c.r4.u32 + 4, 2.0f);
    StoreF32(b, c.r4.u32 + 8, 3.0f);
  });
  // Code under test follows this chain of pointers: the model's +8 leads to its data, and the
  // data's +8 to the nodes.
  WriteU32(kShowModel + 8, kShowModelData);
  WriteU32(kShowModelData + 8, kShowNodes);
  WriteU16(kShowModelData + 14, 2);
  WriteU32(kShowModelData + 32, 0x4321);
  WriteU32(kShowModelData + 40, 0x1234);
  WriteF32(kConst61E0, 1.0f / 30.0f);
  WriteF32(kConst61E4, 1.0f / 180.0f);
  WriteF32(kConst19C4, 255.0f);
  WriteF32(kConst36CC, 1.0f / 4294967296.0f);
  // The frame step exists as an integer and as a float; a test that changes one should set the
  // other to match.
  WriteU32(kFrameStep, 1);
  WriteF32(kFrameStepFloat, 1.0f);
  // One pose and one default row give a test that sets neither something to read; later calls
  // overwrite from the first entry on.
  Poses({{5, 0.0f, 1.0f, 3}});
  ShowcaseRows({{}});
  InstallAll();
}

// Builds a finished stats task whose pointers lead from the task to its specs and buffers, then to
// the reply, the view, the rows and their columns, all at fixed offsets from kStatsResult.
// spec_view goes only into the spec; the reply names kStatsBoardView whatever was asked, so a test
// can make the two differ.
void LaterScreensBench::StatsRows(uint32_t n, uint32_t spec_view) {
  const uint32_t specs = kStatsResult + 0x1000, buffers = kStatsResult + 0x1100, reply = kStatsResult + 0x1200;
  const uint32_t views = kStatsResult + 0x1300, rows = kStatsResult + 0x2000, columns = kStatsResult + 0x8000;
  auto& task = View<StatsTaskRecord>(base(), kStatsResult);
  task.spec_count = 1;
  task.capacity = 1;
  task.specs = specs;
  task.buffers = buffers;
  task.batches = 1;
  task.state = kStatsTaskDone;
  WriteU32(specs, spec_view);
  WriteU32(specs + 4, 2);
  WriteU32(buffers, reply);
  WriteU32(reply, 1);
  WriteU32(reply + 4, views);
  WriteU32(views, kStatsBoardView);
  // The view reports n as given, while the loop below fills at most 150 rows, so n should stay
  // within that.
  WriteU32(views + 8, n);
  WriteU32(views + 12, rows);
  for (uint32_t i = 0; i < n && i < 150; ++i) {
    // Values carry the row number: row 3 holds 0x103, 0xC3, 0xB3 and "row3", with 0xD3 in column
    // 60 and 0xE3 in column 61. Columns lie in an array of their own, two per row, so row 3 starts
    // at the seventh.
    const uint32_t row = rows + kStatsRowBytes * i, column = columns + 2 * kStatsColumnBytes * i;
    rex::Store64(base(), row, 0x100 + i);
    WriteU32(row + 8, 0xC0 + i);
    rex::Store64(base(), row + 16, 0xB0 + i);
    WriteString(row + 24, "row" + std::to_string(i));
    WriteU32(row + 40, 2);
    WriteU32(row + 44, column);
    for (uint32_t k = 0; k < 2; ++k) {  // columns 60 and 61, both 64-bit
      WriteU16(column + kStatsColumnBytes * k, static_cast<uint16_t>(60 + k));
      WriteU8(column + kStatsColumnBytes * k + 8, 2);
      rex::Store64(base(), column + kStatsColumnBytes * k + 16, (k == 0 ? 0xD0 : 0xE0) + i);
    }
  }
}

void LaterScreensBench::InstallAll() { Install(); }

void LaterScreensBench::TearDown() {
  FrontEndBench::TearDown();
}

// Logs the call before running the body, since the body may replace r3, which is both first
// argument and result. The eight logged values are r3 to r10. Name and body are captured by copy
// because the double runs after Stub has returned. Without a body the registers stay as the caller
// set them.
void LaterScreensBench::Stub(rex::GuestFunctionSlot& slot, const std::string& name, DoubleBody body) {
  Double(slot, [this, name, body](PPCContext& c, uint8_t* b) {
    FrontEndCall call{name, {}, {}, {}, {}};
    for (unsigned i = 0; i < 8; ++i) call.r[i] = c.gpr(3 + i).u64;
    net_calls_.push_back(call);
    if (body) body(c, b);
  });
}

// Matches the text given to Stub and keeps the order of the calls; a name that was not called
// gives an empty list.
Recorded<FrontEndCall> LaterScreensBench::NetCalls(const std::string& name) const {
  std::vector<FrontEndCall> out;
  for (const auto& c : net_calls_)
    if (c.name == name) out.push_back(c);
  return out;
}

// Entries are 120 bytes apart, so game 2 has 0x1002 at kFoundGames + 240. Entries of a longer
// earlier list are not cleared, but the lower count keeps FoundGameEntry from returning them. That
// double serves 100 entries at most.
void LaterScreensBench::FoundGames(uint32_t n) {
  WriteU32(kFoundGames - 4, n);
  for (uint32_t i = 0; i < n; ++i) WriteU32(kFoundGames + 120 * i, 0x1000 + i);
}

void LaterScreensBench::Sessions(uint32_t n) {
  WriteU32(kStatusBlock + 4, 0);
  WriteU8(kStatusBlock + 798, 1);
  WriteU32(kStatusBlock + 44, n);
  // All 16 words are rewritten, so nothing of a longer earlier list remains: n = 3 gives 0x6000 to
  // 0x6002 and thirteen zeros. Above 16 only the count grows.
  for (uint32_t i = 0; i < 16; ++i) WriteU32(kStatusBlock + 128 + 4 * i, i < n ? 0x6000 + i : 0);
}

void LaterScreensBench::Poses(const std::vector<PoseSpec>& poses) {
  for (uint32_t i = 0; i < poses.size(); ++i) {
    const uint32_t at = kShowcasePoseList + 16 * i;
    WriteU32(at, poses[i].animation);
    WriteF32(at + 4, poses[i].a);
    WriteF32(at + 8, poses[i].b);
    WriteU32(at + 12, poses[i].item);
  }
  // An animation word of -1 ends the list. It follows the last pose on each call, so a shorter
  // list hides older poses behind it, and an empty one has it in the first entry.
  WriteU32(kShowcasePoseList + 16 * static_cast<uint32_t>(poses.size()), static_cast<uint32_t>(-1));
}

// Rows are 20 bytes: body and head as 32-bit words, where -1 becomes 0xFFFFFFFF, then three 16-bit
// lines at +8, +10 and +12. No end mark is written, so a shorter second call leaves the older rows
// after it in place.
void LaterScreensBench::ShowcaseRows(const std::vector<ShowcaseRowSpec>& rows) {
  for (uint32_t i = 0; i < rows.size(); ++i) {
    const uint32_t at = kShowcaseSequence + 20 * i;
    WriteU32(at, static_cast<uint32_t>(rows[i].body));
    WriteU32(at + 4, static_cast<uint32_t>(rows[i].head));
    for (uint32_t l = 0; l < 3; ++l) WriteU16(at + 8 + 2 * l, rows[i].lines[l]);
  }
}

}  // namespace tb::test
