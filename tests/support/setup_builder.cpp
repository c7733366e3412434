/*
 * Gathers a stage's set-up records and pads as big-endian bytes, lays them out in guest memory,
 * and supplies doubles for the routines around the stage set-up. Add appends a zeroed record and
 * remembers where it starts, so the setters patch it by index; pads collect in vectors of their
 * own. Write copies what has been gathered so far, so it comes after the last change. PutAsset and
 * PutFloorTriangle write straight to guest memory instead. The doubles hold a pointer to one
 * SetupWorld, which they read and log into at call time, so that world must outlive them.
 */
#include "players/modifier_records.h"
#include "players/item_lists.h"
#include "players/present_players.h"
#include "players/item_tables.h"
#include "render_text/text_bank.h"
#include "support/setup_builder.h"

#include <cstring>

#include "ai_commands/ai_commands.h"
#include "ai_commands/ai_lists.h"
#include "ai_commands/flag_commands.h"
#include "ai_commands/script_runners.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/ai_support.h"
#include "characters/character_bodies.h"
#include "characters/character_slots.h"
#include "core_matrix/matrix.h"
#include "front_end_setup/front_end_setup.h"
#include "game_items/items.h"
#include "stage_words/stage_words.h"
#include "game_menus/game_menus.h"
#include "game_menus/player_table.h"
#include "game_pools/pools.h"
#include "lobby_control/lobby_control.h"
#include "stage_objects/id_counters.h"
#include "player_control/player_control.h"
#include "player_control/player_stage_setup.h"
#include "player_support/player_support.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/player_items.h"
#include "world_geometry/world_geometry.h"

namespace tb::test {

namespace {

// Indexed by kind, in 32-bit words: kind 3 has 32, so its record takes 128 bytes.
constexpr uint8_t kWords[49] = {1,  63, 2, 32, 33, 32, 59, 33, 35, 7,  64, 149, 32, 54, 3, 1, 1,
                                32, 3,  4, 45, 34, 4,  4,  1,  2,  2,  2,  2,   2,  4,  1, 4, 5,
                                1,  4,  32, 10, 4, 59, 45, 1,  32, 32, 5,  56,  7,  37, 1};

// Most significant byte first: 0x1234 becomes 00 00 12 34. The vector must already reach at + 4,
// since nothing here grows it.
void put32(std::vector<uint8_t>& v, uint32_t at, uint32_t x) {
  for (int k = 0; k < 4; ++k) v[at + k] = static_cast<uint8_t>(x >> (24 - 8 * k));
}
void putf(std::vector<uint8_t>& v, uint32_t at, float f) {
  uint32_t x;
  std::memcpy(&x, &f, 4);
  put32(v, at, x);
}

// Position, up and look are three floats each, at +0, +12 and +24. The resize zeroes the whole
// pad, so only up's y (+16) and look's z (+32) need a 1.0.
void put_pad(std::vector<uint8_t>& v, std::array<float, 3> at, uint32_t name, uint32_t floor) {
  const uint32_t o = static_cast<uint32_t>(v.size());
  v.resize(o + kPadSize, 0);
  for (uint32_t k = 0; k < 3; ++k) putf(v, o + 4 * k, at[k]);
  putf(v, o + 16, 1.0f);  // up (0, 1, 0)
  putf(v, o + 32, 1.0f);  // look (0, 0, 1)
  put32(v, o + 36, name);
  put32(v, o + 40, floor);
}

}  // namespace

uint32_t SetupKindWords(uint8_t kind) { return kind <= 48 ? kWords[kind] : 1; }

// The kind goes in the low byte of the record's first word. The index counts records, not bytes:
// after a first record of kind 3, the next has index 1 and offset 128.
int32_t SetupBuilder::Add(uint8_t kind) {
  const uint32_t o = static_cast<uint32_t>(list_.size());
  list_.resize(o + 4 * SetupKindWords(kind), 0);
  list_[o + 3] = kind;
  offsets_.push_back(o);
  return static_cast<int32_t>(offsets_.size() - 1);
}

// Bytes 4 to 7 are written, so the kind needs at least two words. The pad number keeps its low 16
// bits: 10000 becomes 0x2710 and -1 becomes 0xFFFF.
int32_t SetupBuilder::Object(uint8_t kind, int16_t model, int32_t pad) {
  const int32_t i = Add(kind);
  Set16(i, 4, static_cast<uint16_t>(model));
  Set16(i, 6, static_cast<uint16_t>(pad));
  return i;
}

// For all the setters, the caller keeps off plus the value's width within the kind's words; beyond
// them lies the next record.
void SetupBuilder::Set8(int32_t i, uint32_t off, uint8_t v) { list_[Offset(i) + off] = v; }
void SetupBuilder::Set16(int32_t i, uint32_t off, uint16_t v) {
  list_[Offset(i) + off] = static_cast<uint8_t>(v >> 8);
  list_[Offset(i) + off + 1] = static_cast<uint8_t>(v);
}
void SetupBuilder::Set32(int32_t i, uint32_t off, uint32_t v) { put32(list_, Offset(i) + off, v); }
void SetupBuilder::SetF32(int32_t i, uint32_t off, float v) { putf(list_, Offset(i) + off, v); }

// BoundPad draws on pad_name_ too, so a name is not reused between the two tables and, counting up
// from 0x1000, differs from the zero that ends a table.
int32_t SetupBuilder::Pad(std::array<float, 3> at, uint32_t floor) {
  put_pad(pads_, at, pad_name_++, floor);
  return static_cast<int32_t>(pads_.size() / kPadSize) - 1;
}

// A plain pad followed by six limits: 44 + 24 = 68 bytes, which kBoundPadSize must match for the
// returned number to be right.
int32_t SetupBuilder::BoundPad(std::array<float, 3> at, std::array<float, 6> limits, uint32_t floor) {
  put_pad(bound_pads_, at, pad_name_++, floor);
  const uint32_t o = static_cast<uint32_t>(bound_pads_.size());
  bound_pads_.resize(o + 24, 0);
  for (uint32_t k = 0; k < 6; ++k) putf(bound_pads_, o + 4 * k, limits[k]);
  return kBoundPadBase + static_cast<int32_t>(bound_pads_.size() / kBoundPadSize) - 1;
}

void SetupBuilder::SetSection(unsigned section, std::vector<uint8_t> bytes) { raw_[section] = std::move(bytes); }

// Works on a copy, so records can still be added afterwards. The end marker is one more word, with
// kSetupEnd in the byte where a record has its kind.
std::vector<uint8_t> SetupBuilder::List() const {
  std::vector<uint8_t> v = list_;
  v.resize(v.size() + 4, 0);
  v[v.size() - 1] = kSetupEnd;
  return v;
}

uint32_t SetupBuilder::Write(uint8_t* base, uint32_t at) const {
  std::vector<uint8_t> sections[kSetupSectionCount];
  sections[kSetupListSection] = List();
  // The table ends at a pad without a name.
  sections[kSetupPadSection] = pads_;
  // The added bytes are zero, and so is the name at +36. The bound table ends the same way with
  // its longer entry.
  sections[kSetupPadSection].resize(pads_.size() + kPadSize, 0);
  sections[kSetupBoundPadSection] = bound_pads_;
  sections[kSetupBoundPadSection].resize(bound_pads_.size() + kBoundPadSize, 0);
  sections[4] = std::vector<uint8_t>(8, 0);  // id lists: only the end entry
  // Comes after the built sections so that raw bytes win. They get no end entry, and an empty
  // vector gives the section address 0 and size 0.
  for (const auto& [n, bytes] : raw_) sections[n] = bytes;
  uint32_t next = at + kSetupHeaderSize;
  for (uint32_t i = 0; i < kSetupSectionCount; ++i) {
    next = (next + 15) & ~15u;
    const auto& s = sections[i];
    Store32(base, at + 4 * i, s.empty() ? 0 : next);
    Store32(base, at + kSetupSizesOffset + 4 * i, static_cast<uint32_t>(s.size()));
    if (!s.empty()) rex::WriteBytes(base, next, s.data(), s.size());
    next += static_cast<uint32_t>(s.size());
  }
  Store32(base, at + 32, 0x32323232);
  Store32(base, at + 36, 0x36363636);
  return at;
}

// Only the fields named here are written; other bytes up to at + 0xDC keep what memory held. Model
// 5 fills the row at kAssetTable + 80 and gets the word 0x4D000005.
uint32_t PutAsset(uint8_t* base, int32_t model, uint32_t at, std::array<float, 3> low, std::array<float, 3> high,
                  float scale) {
  // Header at +0, first node at +0x40, its child (the box node) at +0x80,
  // the box at +0xC0.
  const uint32_t header = at, first = at + 0x40, node = at + 0x80, box = at + 0xC0;
  Store32(base, header, first);
  Store32(base, first + 20, node);
  Store16(base, node, 10);
  Store32(base, node + 4, box);
  for (uint32_t k = 0; k < 3; ++k) {
    StoreF32(base, box + 4 + 8 * k, low[k]);
    StoreF32(base, box + 8 + 8 * k, high[k]);
  }
  const uint32_t entry = kAssetTable + 16u * static_cast<uint32_t>(model);
  Store32(base, entry, header);
  Store32(base, entry + 4, 0x4D000000u + static_cast<uint32_t>(model));
  StoreF32(base, entry + 8, scale);
  Store8(base, entry + 12, 0);
  return header;
}

// The room goes in byte +3, where the PlacementCollisionQuery double reads it; FloorHeight reads
// the other three fields.
uint32_t PutFloorTriangle(uint8_t* base, uint32_t at, uint8_t room, float height, float step, float step_x) {
  Store8(base, at + 3, room);
  StoreF32(base, at + 8, height);
  StoreF32(base, at + 12, step);
  StoreF32(base, at + 16, step_x);
  return at;
}

// The step starts at step_x itself: height 10, step 5 and step_x 2 give 10 at x = 1.9 and 15 at x
// = 2.
float FloorHeight(const uint8_t* base, uint32_t triangle, float x) {
  if (triangle == 0) return 0;
  const float step = LoadF32(base, triangle + 12);
  return LoadF32(base, triangle + 8) + (step != 0 && x >= LoadF32(base, triangle + 16) ? step : 0.0f);
}

// Nothing is installed here; the caller does that with the returned pairs. Arguments and results
// share r3 and f1, so a body must read such an argument before it stores its answer.
std::vector<std::pair<rex::GuestFunctionSlot*, SetupDoubleBody>> StageSetupDoubles(SetupWorld& w) {
  using S = rex::GuestFunctionSlot;
  std::vector<std::pair<S*, SetupDoubleBody>> d;
  const auto answer = [&d](S& slot, std::function<uint64_t()> f) {
    d.emplace_back(&slot, [f](PPCContext& c, uint8_t*) { c.r3.u64 = f(); });
  };
  const auto nothing = [&d](S& slot) { d.emplace_back(&slot, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; }); };
  SetupWorld* world = &w;
  // Hands out zeroed blocks from the world's heap and frees none. With heap at 0x1004, a request
  // for 0x20 bytes gives 0x1010 and moves heap to 0x1030.
  const auto take = [world](uint8_t* b, uint32_t size) -> uint32_t {
    const uint32_t at = (world->heap + 15) & ~15u;
    // The unsigned subtraction wraps when at lies past heap_end, and the second test catches that
    // case. Failure returns 0 and leaves heap where it was.
    if (size > world->heap_end - at || at > world->heap_end) return 0;
    world->heap = at + size;
    rex::FillBytes(b, at, 0, size);
    return at;
  };
  answer(slots::CurrentStageWord24, [world] { return world->data; });
  answer(slots::CurrentStageWord28, [world] { return world->data; });
  answer(slots::CountPlayers, [world] { return world->players; });
  answer(slots::CurrentDifficulty, [world] { return world->difficulty; });
  answer(slots::GetGameTypeIndex, [world] { return world->game_type; });
  // The mode's item slot table comes through the real lookup of mode 0.
  d.emplace_back(&slots::CurrentModeItemSlots, [world](PPCContext& c, uint8_t* b) {
    Store32(b, kModeIndexWord, 0);
    Store32(b, kModeTable + kModeItemSlotsField, world->item_slots);
    slots::CurrentModeItemSlots.CallOriginal(c, b);
  });
  answer(slots::IsNetworkGame, [] { return 0; });
  answer(slots::ObjectStateTest, [] { return 1; });
  answer(slots::IsModifierActiveForCurrentPlayer, [world] { return world->plain_items ? 1 : 0; });
  d.emplace_back(&slots::PoolDuplicateBlock, [take](PPCContext& c, uint8_t* b) {
    const uint32_t from = c.r3.u32, size = c.r4.u32;
    const uint32_t at = take(b, size);
    if (at != 0)
      for (uint32_t i = 0; i < size; ++i) Store8(b, at + i, Load8(b, from + i));
    c.r3.u64 = at;
  });
  d.emplace_back(&slots::PoolAllocRaw, [take](PPCContext& c, uint8_t* b) { c.r3.u64 = take(b, c.r3.u32); });
  d.emplace_back(&slots::FindCharacterSlotById, [world](PPCContext& c, uint8_t*) {
    const auto it = world->characters.find(c.r3.s32);
    c.r3.u64 = it == world->characters.end() ? 0 : it->second;
  });
  // Stored through s64 so that a negative answer is sign-extended over the whole register.
  d.emplace_back(&slots::FindRoomForPosition, [world](PPCContext& c, uint8_t*) { c.r3.s64 = world->pad_lookup; });
  // Both allocators draw from one strip and answer 0 once no whole 0x40-byte block is left.
  for (S* s : {&slots::AllocModelRecord, &slots::AllocAnimatedModel})
    d.emplace_back(s, [world](PPCContext& c, uint8_t* b) {
      if (world->instances + 0x40 > world->instances_end) {
        c.r3.u64 = 0;
        return;
      }
      const uint32_t at = world->instances;
      world->instances += 0x40;
      rex::FillBytes(b, at, 0, 0x40);
      Store32(b, at + 8, c.r3.u32);
      StoreF32(b, at + 20, 1.0f);
      c.r3.u64 = at;
    });
  // The walk reaches the left or right triangle by the end point's x, when
  // the world has them.
  d.emplace_back(&slots::CollisionWalkTilesPlain, [world](PPCContext& c, uint8_t* b) {
    // Logged first, because the store below replaces the start triangle in the same word. An end x
    // equal to walk_split goes right; with walk_left 0 the start triangle stays, whatever
    // walk_right holds.
    world->walk_starts.push_back(Load32(b, c.r3.u32));
    if (world->walk_left != 0)
      Store32(b, c.r3.u32, static_cast<float>(c.f3.f64) < world->walk_split ? world->walk_left : world->walk_right);
    c.r3.u64 = world->walk_arrives ? 1 : 0;
  });
  d.emplace_back(&slots::FindPortalBetweenRooms, [world](PPCContext& c, uint8_t*) { c.r3.s64 = world->portal; });
  d.emplace_back(&slots::GetPortalPlane, [](PPCContext& c, uint8_t* b) {
    StoreF32(b, c.r4.u32, 1.0f);  // the plane x = 0
    for (uint32_t k = 1; k < 4; ++k) StoreF32(b, c.r4.u32 + 4 * k, 0.0f);
  });
  d.emplace_back(&slots::SetPortalOpen, [world](PPCContext& c, uint8_t*) { world->hidden.push_back(c.r3.s32); });
  d.emplace_back(&slots::TileFloorHeight, [](PPCContext& c, uint8_t* b) {
    c.f1.f64 = FloorHeight(b, c.r3.u32, static_cast<float>(c.f1.f64));
  });
  // Placement geometry: the rooms of the floor triangle.
  d.emplace_back(&slots::PlacementCollisionQuery, [](PPCContext& c, uint8_t* b) {
    // Without a triangle, the words at r6 and r7 stay as the caller set them.
    const uint32_t triangle = Load32(b, c.r3.u32);
    if (triangle != 0) {
      Store32(b, c.r6.u32, Load8(b, triangle + 3));
      Store32(b, c.r7.u32, 1);
    }
  });
  // A bound pad's segment: both ends kept, the world's room answered.
  d.emplace_back(&slots::FindPortalCrossedBySegment, [world](PPCContext& c, uint8_t* b) {
    std::array<float, 6> ends{};
    for (uint32_t k = 0; k < 3; ++k) {
      ends[k] = LoadF32(b, c.r3.u32 + 4 * k);
      ends[3 + k] = LoadF32(b, c.r4.u32 + 4 * k);
    }
    world->placements.push_back(ends);
    c.r3.s64 = world->placement_room;
  });
  for (S* s : std::initializer_list<S*>{&slots::TileDebugLabel, &slots::TextBankForStage, &slots::LoadTextBank,
               &slots::AllocCharacterSlots, &slots::AllocModelRecordPool, &slots::AllocAnimatedModelPool,
               &slots::SelectCurrentPlayer, &slots::AllocPlayerInventory, &slots::NetSetupByteStore,
               &slots::CreateStageScriptRunners, &slots::SpawnGuardFromSetup, &slots::LoadCharacterModelFiles,
               &slots::ModelPrepareStates, &slots::ObjectModelKindCheck, &slots::ModelRecordClearHeader,
               &slots::PushPlayerEntry, &slots::EnsureItemAssetLoaded, &slots::LoadItemModel, &slots::ModelNodeState,
               &slots::GatherRoomsInBox, &slots::PlayerListHasValue, &slots::AiGlobalFlagsTest,
               &slots::GetCurrentPlayerWord4376, &slots::PutObjectInCharacterHand,
               &slots::ObjectFrameGeometry, &slots::TileColour})
    nothing(*s);
  // Unlike the slots above, this one leaves r3 alone, so the caller gets its own first argument
  // back as the result.
  d.emplace_back(&slots::FindAiList, [](PPCContext& c, uint8_t*) {});
  return d;
}

}  // namespace tb::test
