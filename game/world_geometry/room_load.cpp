// Loading a stage's room data: the settings record, the world scale, the
// five stage objects, the block's one-time preparation and the rooms'
// records, portal lists, portal boxes and flags; and the unload.
#include "world_geometry/placed_thing_routines.h"
#include "consolelib/crt.h"
#include "tb_pch.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "game_resource_startup/resource_startup.h"
#include "players/record_accessors.h"
#include "render_models/render_models.h"
#include "world_geometry/room_data.h"
#include "world_geometry/tile_geometry.h"
#include "world_geometry/world_geometry.h"
#include "players/player_record.h"
#include "world_geometry/upper_calls.h"

using namespace tb;
using namespace tb::tiles;

namespace {

// Brings a stage's room block into use and derives the run-time tables from it. LoadStageRooms
// finds the settings record, has data_fits check the block, publishes the scale, objects and table
// addresses, then fills the room records, portal lists, boxes and flags. The first load also
// rewrites offsets inside the block, and rooms_prepared stops that from happening twice. The steps
// lean on each other through guest globals: entry needs kRoomTable, Portal needs kPortalTable, and
// ResetRoomDrawState needs kRoomCount. UnloadStageRooms releases just the five stage objects.
constexpr uint32_t kCollisionHeaderOffset = 1028;
constexpr uint32_t kPortalSteepLimit = 0x82003D80;
constexpr uint32_t kRoomBoxMinStart = kConst6484;
// The five stage objects: resource records (272 bytes) and model instances (16).
constexpr struct {
  // Guest address of the format string that turns the stage's resource number into the object's
  // name.
  uint32_t format;
  bool model;
} kStageObjectKinds[5] = {{0x82006AB4, false}, {0x82006A70, true}, {0x82006A38, false}, {0x82006A08, false},
                          {0x820069C8, true}};
constexpr uint32_t kNameBytes = 200;
constexpr uint32_t kDrawTableWords = 0x82F7EE40, kDrawTableBytes = 0x82F73190, kDrawTableWordsB = 0x82F73450;
constexpr uint32_t kDrawTableEntries = 700;
// Kind byte of a program entry whose word at +4 names a portal: a polygon offset in the block as
// supplied, a portal index after the first preparation.
constexpr uint32_t kProgramPortalKind = 100;

// An offset of 0x0F000010 gives block + 16.
uint32_t at_offset(uint32_t block, uint32_t offset) { return block + offset - kRoomDataOffsetBias; }

// The block's tables lie within this much of its start; an offset outside
// it would point the load's writes at unrelated memory.
constexpr uint32_t kRoomDataWindow = 0x01000000;
// The subtraction is unsigned, so an offset below the bias wraps to a huge value and fails as
// well: 0x0EFFFFFF becomes 0xFFFFFFFF.
bool in_window(uint32_t offset) { return offset - kRoomDataOffsetBias < kRoomDataWindow; }

// The room block places its table at any offset.
RoomTableEntry entry(const uint8_t* base, uint32_t i) {
  // Reads through kRoomTable, so it follows the current stage only once LoadStageRooms has stored
  // that word. data_fits runs earlier and works out its own addresses.
  return ReadRecord<RoomTableEntry>(base, Load32(base, kRoomTable) + 24 * i);
}

// A stage whose data passes the limits of the run-time tables is refused
// before anything is written: rooms, portals and the portals of a room.
bool data_fits(const uint8_t* base, uint32_t block, bool prepared) {
  const auto& h = View<RoomDataHeader>(base, block);
  if (!in_window(h.room_table) || !in_window(h.portal_table) || (h.program != 0 && !in_window(h.program))) {
    Log()->error("Stage rooms: the room data's tables lie outside its block; the room data is not loaded");
    return false;
  }
  const uint32_t rooms = at_offset(block, h.room_table);
  // Counting starts at entry 1 and stops at the first zero block_b. The last entry counted only
  // marks the end: three filled entries give 3, meaning rooms 1 and 2. The cap lets the count go
  // one past the limit, enough to detect the excess without walking on.
  uint32_t count = 0;
  while (count < kMaxRooms + 1 && Load32(base, rooms + 24 * (count + 1) + 4) != 0) ++count;
  if (count > kMaxRooms) {
    Log()->error("Stage rooms: the stage has more than {} rooms; its room data is not loaded", kMaxRooms - 1);
    return false;
  }
  const uint32_t portals = at_offset(block, h.portal_table);
  uint32_t per_room[256] = {};
  uint32_t n = 0;
  for (; Load32(base, portals + 8 * n) != 0; ++n) {
    // Once the block is prepared these words are addresses, so the window test applies only before
    // that.
    if (!prepared && !in_window(Load32(base, portals + 8 * n))) {
      Log()->error("Stage rooms: portal {} lies outside the room data's block; the room data is not loaded", n);
      return false;
    }
    // Reached with n at the limit only if one more portal follows the 200 allowed.
    if (n == kMaxPortals) {
      Log()->error("Stage rooms: the stage has more than {} portals; its room data is not loaded", kMaxPortals);
      return false;
    }
    // Bytes 4 and 5 of an entry are room1 and room2. Room 0 gets no portal list, so it is not
    // counted.
    for (uint32_t side : {4u, 5u}) {
      const uint8_t room = Load8(base, portals + 8 * n + side);
      if (room == 0) continue;
      if (room >= kMaxRooms) {
        Log()->error("Stage rooms: portal {} names room {}, past the rooms' tables; the room data is not loaded", n,
                     room);
        return false;
      }
      if (++per_room[room] > kMaxRoomPortals) {
        Log()->error("Stage rooms: room {} has more than {} portals; the room data is not loaded", room,
                     kMaxRoomPortals);
        return false;
      }
    }
  }
  return true;
}

// Block sizes: the distance to the next block present in file order.
void room_sizes(uint8_t* base, uint32_t i, uint32_t count) {
  // The b and c blocks are sized as one sequence: b of a room, its c, then b of the next. With b
  // at 0x100, c at 0x300 and the next b at 0x500, size_b and size_c are both 0x200. A room without
  // c has its b run to the next room's b. An absent block has size 0.
  auto& r = Room(base, i);
  const auto& e = entry(base, i);
  auto next_b = [&](uint32_t from) {
    for (uint32_t j = from; j <= count; ++j)
      if (entry(base, j).block_b != 0) return j;
    return count;
  };
  auto next_c = [&](uint32_t from) {
    for (uint32_t k = from; k <= count; ++k)
      if (entry(base, k).block_c != 0) return k;
    // One past the end can never be below j, so end_of falls back to the next b block.
    return count + 1;
  };
  const uint32_t j = next_b(i + 1);
  auto end_of = [&](uint32_t k) { return k < j ? entry(base, k).block_c.get() : entry(base, j).block_b.get(); };
  r.size_b = e.block_b == 0 ? 0u : end_of(next_c(i)) - e.block_b;
  r.size_c = e.block_c == 0 ? 0u : end_of(next_c(i + 1)) - e.block_c;
  // The a blocks are measured against one another alone, skipping entries that have none.
  uint32_t m = i + 1;
  while (m <= count && entry(base, m).block_a == 0) ++m;
  r.size_a = e.block_a == 0 ? 0u : entry(base, m).block_a - e.block_a;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(GetRoomCount) { return Load32(base, kRoomCount); }

TB_GUEST_SIGNED_FUNCTION(DrawPassStateWord) { return Load32(base, kDrawPassStateWord); }

// Looks the stage up by its key, not its index. It returns early when there is no settings record
// or when data_fits refuses the block.
TB_GUEST_SIGNED_FUNCTION(LoadStageRooms, int32_t stage) {
  for (uint32_t r = 0; r < kMaxRooms; ++r) Room(base, r).word36 = 0;
  int32_t index = -1;
  for (uint32_t i = 0; i < kStageSettingsCount && index < 0; ++i)
    if (View<StageSettings>(base, kStageSettingsTable + 56 * i).key == stage) index = static_cast<int32_t>(i);
  // Stored before the test, so an unknown stage leaves -1 as the current index.
  Store32(base, kCurrentStageIndex, static_cast<uint32_t>(index));
  if (index < 0) {
    // The front end is a stage without rooms: no record is its healthy state.
    if (stage == kFrontEndStage)
      Log()->debug("Stage rooms: the front end (stage {}) has no rooms to load", stage);
    else
      Log()->error("Stage rooms: stage {} has no settings record; its room data is not loaded", stage);
    return;
  }
  const uint32_t record = kStageSettingsTable + 56 * static_cast<uint32_t>(index);
  auto settings = [&]() -> StageSettings& { return View<StageSettings>(base, record); };
  const uint32_t block = settings().room_data;
  // Has to come before the block's address is stored and its offsets are followed. The flag tells
  // the check whether polygon words are still offsets.
  if (!data_fits(base, block, settings().rooms_prepared != 0)) return;
  Store32(base, kRoomDataBlock, block);
  const uint32_t header = settings().collision_data + kCollisionHeaderOffset;
  Store32(base, kStageCollisionHeader, header);
  slots::LoadStageCollision.Call(ctx, base, header);
  const float scale = settings().scale;
  StoreF32(base, kStageScale, scale);
  // The factor that takes room coordinates to collision units; with a unit of 1 and a scale of 4
  // it is 0.25. The division is done in double and rounded once.
  StoreF32(base, kStageInverseScale,
           static_cast<float>(static_cast<double>(CollisionUnit(base)) / static_cast<double>(scale)));
  slots::SetWorldScale.Call(ctx, base, scale);
  WorldGeometryCallsUp().set_position_scale.Call(ctx, base, scale);
  StoreF32(base, kCurrentStageFloat12, settings().float12);
  slots::SetSharedGameFloat.Call(ctx, base, settings().float12.get());
  {
    // The names live in this frame, so the objects must be created before the block closes.
    GuestFrame frame(ctx, 5 * kNameBytes);
    for (uint32_t k = 0; k < 5; ++k)
      CallGuest(ctx, base, slots::CrtSnprintf,
                {frame.locals() + kNameBytes * k, kNameBytes, kStageObjectKinds[k].format,
                 static_cast<uint32_t>(settings().resource_number.get())});
    for (uint32_t k = 0; k < 5; ++k) {
      const uint32_t name = frame.locals() + kNameBytes * k;
      const bool model = kStageObjectKinds[k].model;
      // If the allocation gives 0, no constructor runs and 0 is stored, which UnloadStageRooms
      // skips.
      const uint32_t block_at = slots::GameAlloc.Call(ctx, base, model ? 16u : 272u);
      uint32_t object = 0;
      if (block_at != 0)
        object = model ? slots::ModelInstanceCreate.Call(ctx, base, block_at, name)
                       : slots::OpenNamedResource.Call(ctx, base, block_at, name, 0u);
      Store32(base, kStageObjects + 4 * k, object);
    }
  }
  Store32(base, kRoomDataLoadState, 2);
  Store32(base, kRoomDataBlockCopy, Load32(base, kRoomDataBlock));
  const auto& h = View<RoomDataHeader>(base, block);
  Store32(base, kRoomTable, at_offset(block, h.room_table));
  // Follows the same rule as the count in data_fits, now through entry, so kRoomTable must already
  // be set.
  uint32_t count = 0;
  while (entry(base, count + 1).block_b != 0) ++count;
  Store32(base, kRoomCount, count);
  Store32(base, kPortalTable, at_offset(block, h.portal_table));
  if (h.program == 0) {
    Store32(base, kDrawListProgram, 0);
  } else {
    Store32(base, kDrawListProgram, at_offset(block, h.program));
    Store32(base, kRoomDataFourth, h.fourth == 0 ? 0u : at_offset(block, h.fourth));
  }
  // Read once up front, because the flag is set near the end while the portal orientation further
  // down still depends on the earlier value.
  const bool first_preparation = settings().rooms_prepared == 0;
  if (first_preparation) {
    for (uint32_t p = 0; Portal(base, p).polygon != 0; ++p) {
      auto e = Portal(base, p);
      // Changes the word inside the block itself. Doing this twice would add the block's address
      // twice, which is why it is tied to the first preparation.
      e.polygon = at_offset(block, e.polygon);
      StorePortal(base, p, e);
    }
    // Portal polygons must already be addresses here, because PortalIndexOfPolygon compares
    // addresses. The program is a run of 8-byte entries ended by a zero byte, and the window test
    // stops the walk if that byte never comes.
    const uint32_t program = Load32(base, kDrawListProgram);
    for (uint32_t u = program; u != 0 && u - block < kRoomDataWindow && Load8(base, u) != 0; u += 8)
      if (Load8(base, u) == kProgramPortalKind)
        Store32(base, u + 4, slots::PortalIndexOfPolygon.Call(ctx, base, at_offset(block, Load32(base, u + 4))));
  }
  // The program's portal arguments are written into the block after the
  // check, so the table is counted again and the loads below keep to it.
  uint32_t portals = 0;
  while (portals < kMaxPortals && Portal(base, portals).polygon != 0) ++portals;
  // Entry count is the end marker, so with a count of 3 this prepares rooms 1 and 2. The portal
  // counts must be zero before the portal loop below appends to the lists.
  for (uint32_t i = 1; count >= 2 && i < count; ++i) {
    auto& r = Room(base, i);
    r.state = 0;
    r.keep = 0;
    room_sizes(base, i, count);
    r.portal_count = 0;
    r.word32 = -1;
  }
  // Limits the message to one per load; further portals are still left out.
  bool full_reported = false;
  for (uint32_t p = 0; p < portals; ++p) {
    // A portal is listed under both rooms it joins; a side of 0 has no list.
    for (uint8_t room : {Portal(base, p).room1, Portal(base, p).room2}) {
      if (room == 0 || room >= kMaxRooms) continue;
      auto& r = Room(base, room);
      if (r.portal_count >= kMaxRoomPortals) {
        if (!full_reported)
          Log()->error("Stage rooms: room {} has more than {} portals; portal {} and later ones are left out of its list",
                       room, kMaxRoomPortals, p);
        full_reported = true;
        continue;
      }
      r.portals[r.portal_count] = p;
      r.portal_count = r.portal_count + 1;
    }
    const uint32_t poly = Portal(base, p).polygon;
    // A polygon without vertices keeps these start values as its box.
    float lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
      lo[k] = ImageFloat(base, kRoomBoxMinStart);
      hi[k] = ImageFloat(base, kConst6774);
    }
    for (int32_t v = 0; v < PolygonCount(base, poly); ++v) {
      const Vec3& c = PolygonVertex(base, poly, static_cast<uint32_t>(v));
      const float xyz[3] = {c.x, c.y, c.z};
      for (int k = 0; k < 3; ++k) {
        if (xyz[k] < lo[k]) lo[k] = xyz[k];
        if (hi[k] < xyz[k]) hi[k] = xyz[k];
      }
    }
    for (int k = 0; k < 3; ++k) {
      // Three floats per portal: z of portal 3 is at 12 * 3 + 4 * 2 = 44 bytes.
      StoreF32(base, kPortalBoxMin + 12 * p + 4 * k, lo[k]);
      StoreF32(base, kPortalBoxMax + 12 * p + 4 * k, hi[k]);
    }
  }
  // Comes after kRoomCount is stored, since the reset asks GetRoomCount how many rooms to clear.
  TB_CALL(ResetRoomDrawState);
  for (uint32_t i = 1; i < Load32(base, kRoomCount); ++i) slots::ComputeRoomBounds.Call(ctx, base, i);
  {
    GuestFrame frame(ctx, 32);
    for (uint32_t p = 0; p < portals; ++p) {
      slots::GetPortalPlane.Call(ctx, base, p, frame.locals());
      const float nx = LoadF32(base, frame.locals()), nz = LoadF32(base, frame.locals() + 8);
      // The squared horizontal part of the normal: (0, 1, 0) gives 0 and (1, 0, 0) gives 1. At or
      // above the limit the portal is flagged. Squaring makes the normal's direction irrelevant,
      // so this can run before OrientPortal.
      const float s = std::fma(nz, nz, nx * nx);
      Store8(base, kPortalSteep + p, s < ImageFloat(base, kPortalSteepLimit) ? 0 : 1);
    }
  }
  if (first_preparation)
    for (uint32_t p = 0; p < portals; ++p) slots::OrientPortal.Call(ctx, base, p);
  // Kept apart from the ComputeRoomBounds loop so that every room's own box is computed before any
  // is grown.
  for (uint32_t i = 0; i < Load32(base, kRoomCount); ++i) slots::GrowRoomBoundsByPortals.Call(ctx, base, i);
  for (uint32_t p = 0; p < portals; ++p) {
    auto e = Portal(base, p);
    // The flags live in the block and outlast a load, so a portal closed earlier is reopened here.
    // The other bits are kept.
    e.flags = static_cast<uint8_t>(e.flags & ~kPortalClosed);
    StorePortal(base, p, e);
  }
  TB_CALL(MarkStagePortals);
  settings().rooms_prepared = 1;
  // Stages can share one block. Without this, loading another stage that uses it would convert the
  // same offsets again.
  for (uint32_t i = 0; i < kStageSettingsCount; ++i) {
    auto& other = View<StageSettings>(base, kStageSettingsTable + 56 * i);
    if (other.room_data == settings().room_data) other.rooms_prepared = 1;
  }
  Store32(base, kPassModeWord, 200);
}

// Calls the first routine in each object's function table with the object and 1. Clearing the slot
// afterwards makes a second unload do nothing.
TB_GUEST_SIGNED_FUNCTION(UnloadStageRooms) {
  for (uint32_t k = 0; k < 5; ++k) {
    const uint32_t object = Load32(base, kStageObjects + 4 * k);
    if (object == 0) continue;
    CallGuestAddress(ctx, base, Load32(base, Load32(base, object)), {object, 1});
    Store32(base, kStageObjects + 4 * k, 0);
  }
}

// Writes the all-ones value into the players' words, both word tables and half46 of each room. At
// most four players are visited, and a missing player record is skipped.
TB_GUEST_SIGNED_FUNCTION(ResetRoomDrawState) {
  for (uint32_t i = 0; i < slots::CountPlayers.Call(ctx, base) && i < 4; ++i) {
    const uint32_t player = PlayerRecordWord(base, i);
    if (player != 0) Store32(base, player + 4420, 0xFFFFFFFFu);
  }
  for (uint32_t i = 0; i < kDrawTableEntries; ++i) {
    Store32(base, kDrawTableWords + 4 * i, 0xFFFFFFFFu);
    Store8(base, kDrawTableBytes + i, 2);
    Store32(base, kDrawTableWordsB + 4 * i, 0xFFFFFFFFu);
  }
  for (uint32_t i = 0; i < slots::GetRoomCount.Call(ctx, base) && i < kMaxRooms; ++i) Room(base, i).half46 = -1;
}

// Compares stored polygon words directly, so both sides must be addresses. A failed search also
// returns 0, so the result alone does not tell it from a match on portal 0.
TB_GUEST_SIGNED_FUNCTION(PortalIndexOfPolygon, uint32_t polygon) {
  for (uint32_t p = 0; p < kMaxPortals && Portal(base, p).polygon != 0; ++p) {
    if (Portal(base, p).polygon == polygon) {
      return p;
    }
  }
  Log()->warn("Stage rooms: no portal has the polygon at {:#x}; portal 0 is used", polygon);
  return 0;
}

// Each record is a stage index, then pairs of portal numbers, then 255. The bytes 5, 10, 12, 255
// mark portals 10, 11 and 12 when the settings index is 5. Portal entries are changed in the
// block, so kPortalTable must be set first.
TB_GUEST_SIGNED_FUNCTION(MarkStagePortals) {
  const int32_t index = static_cast<int32_t>(Load32(base, kCurrentStageIndex));
  uint32_t at = kStagePortalMarks;
  while (at < kStagePortalMarksEnd) {
    const bool ours = static_cast<int32_t>(Load8(base, at)) == index;
    ++at;
    // Pairs (first, last) up to the 255 that ends the record.
    while (at < kStagePortalMarksEnd && Load8(base, at) != 255) {
      const uint8_t first = Load8(base, at), last = Load8(base, at + 1);
      at += 2;
      // Records of other stages are walked too, just to reach the next one. A pair with equal
      // numbers marks a single portal, and numbers from kMaxPortals up are ignored.
      for (uint32_t v = first; ours && v <= last && v < kMaxPortals; ++v) {
        Log()->debug("Stage rooms: portal {} marked", v);
        auto e = Portal(base, v);
        e.flags = static_cast<uint8_t>(e.flags | kPortalMarked);
        StorePortal(base, v, e);
      }
    }
    // Steps over the 255 so that the next byte read is a stage index.
    ++at;
  }
}
