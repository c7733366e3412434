/*
 * Builds a small guest world in which the effect routines run on real memory while the services
 * around them are scripted. SetUp writes constants, rooms and explosion types first, then installs
 * the doubles, and the members at the end hold the doubles' state, so a test steers them by
 * changing a member. A derived SetUp calls this one first and then adds or replaces doubles. A
 * test then calls SetupPools, then Start, and reads the records through the accessors, which
 * follow the pool words the set-up left.
 */
#pragma once
// The bench of the effects: the image's floats the effects read, a bump
// stage pool, scripted random-table words, present players, a room table,
// and two explosion types. World and sound services are recording doubles.
#include <cmath>
#include <deque>
#include <numbers>
#include <vector>

#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "world_records/world_records.h"
#include "character_models/character_models.h"
#include "consolelib/crt.h"
#include "effects/effects.h"
#include "effects/explosions.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "game_state.h"
#include "image_constants.h"
#include "net_transport/net_transport.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "stage_objects/stage_objects.h"
#include "rex/thread.h"
#include "support/guest_bench.h"
#include "world_geometry/collision_tiles.h"
#include "world_geometry/room_data.h"
#include "world_geometry/world_geometry.h"
#include "net_session/peer_events.h"

namespace tb::test {

class EffectsBench : public GuestBench {
 protected:
  // The blocks have 16 MiB before they would run into the room table at 0x51000000.
  static constexpr uint32_t kPoolArea = 0x50000000;  // the stage pool's blocks
  static constexpr uint32_t kRoomTableAt = 0x51000000;
  static constexpr uint32_t kPositions = 0x52000000;  // position records handed out
  static constexpr uint32_t kScratch = 0x7FE00000;     // points, tiles, room lists
  static constexpr uint32_t kPoint = kScratch;
  static constexpr uint32_t kTile = kScratch + 0x100;
  static constexpr uint32_t kRooms = kScratch + 0x200;
  // Explosion types of the bench: a bang with debris and a growth of 40
  // steps; the shots' type 1, silent.
  static constexpr int32_t kBang = 5;
  // The interval between damage steps is a quarter of this, 40 / 4 = 10 ages, so the first at age
  // 8 is followed by 18 and 28.
  static constexpr int16_t kBangDuration = 40;
  static constexpr uint8_t kBangSound = 77;

  void SetUp() override {
    GuestBench::SetUp();
    InstallFunctionTable();
    // This is 1 / 2^32: times the default random word 0x40000000 it gives 0.25.
    WriteF32(kConst36CC, 1.0f / 4294967296.0f);
    WriteF32(kImageHalf, 0.5f);
    WriteF32(kImageTwo, 2.0f);
    WriteF32(kFullTurnRadians, 2.0f * std::numbers::pi_v<float>);
    WriteF32(kConst30B4, 0.25f);
    WriteF32(kConst3258, 8.0f);
    WriteF32(kConst325C, 0.1f);
    WriteF32(kConst368C, 0.05f);
    WriteF32(kConst3720, 0.75f);
    // A frame of 15 steps or more counts this value in their place, so here 40 steps count as 15.
    WriteF32(kConst3864, 15.0f);
    WriteF32(kConst4544, 1.0f / 1024.0f);
    WriteF32(kConstB7C, 100.0f);
    WriteF32(kConstB80, 10.0f);
    WriteF32(kImageOneAndHalf, 1.5f);
    WriteF32(kConst3F0C, 1.0e6f);
    WriteF32(0x82006F8C, 1.0f);       // vertical spread of debris
    WriteF32(0x82016134, 0.0f);
    WriteF32(0x82016138, -2.0f);      // fastest fall
    WriteF32(0x82003764, -1000.0f);   // the height band of debris
    WriteF32(0x82003768, 1000.0f);
    WriteF32(kNoGroundX, -12345.0f);
    WriteF32(kExplosionEndScale, 1.0f);
    WriteF32(kDebrisCountScale, 1.0f);
    WriteF32(kFlameBudgetScale, 1.0f);
    WriteF64(kImpactNormalMinimum, 1.0e-6);
    // The two scales are reciprocals and have to be changed together. A ground mark's centre is
    // the scaled point less the room's origin: x 10 in room 4 gives 2 x 10 - 400 = -380.
    WriteF32(kStageScale, 2.0f);
    WriteF32(kStageInverseScale, 0.5f);
    WriteU32(kRoomTable, kRoomTableAt);
    WriteU32(kRoomCount, 10);
    for (uint32_t room = 0; room < 10; ++room) {
      // Rooms lie 100 apart along x, so a result in the wrong room's frame is off by a multiple of
      // 100.
      WriteF32(kRoomTableAt + kRoomEntrySize * room + 12, 100.0f * static_cast<float>(room));
      WriteF32(kRoomTableAt + kRoomEntrySize * room + 16, 0.0f);
      WriteF32(kRoomTableAt + kRoomEntrySize * room + 20, 0.0f);
    }
    WriteType(kBang, {.duration = kBangDuration, .debris = 3, .sound = kBangSound, .damage = 100.0f});
    WriteType(kShotExplosion, {.duration = 12, .debris = 0, .sound = 0, .damage = 10.0f});
    WriteType(kQuietExplosion, {.duration = 12, .debris = 0, .sound = 0, .damage = 10.0f});

    // r3 brings the size and takes back the address. Sizes round up to 16, so 20 bytes move the
    // next block on by 32; the block is not cleared here.
    Double(slots::PoolAllocRaw, [this](PPCContext& c, uint8_t*) {
      const uint32_t bytes = c.r3.u32;
      c.r3.u64 = next_block_;
      next_block_ += (bytes + 15) & ~15u;
    });
    DoubleReturning(slots::CountPlayers, 1);
    DoubleReturning(slots::GameWordE704, 3);
    // Scripted words go out first and the constant follows once they run out; draws_ counts both
    // kinds.
    Double(slots::NextRandomFromTable, [this](PPCContext& c, uint8_t*) {
      if (words_.empty()) {
        c.r3.u64 = 0x40000000u;
      } else {
        c.r3.u64 = words_.front();
        words_.pop_front();
      }
      ++draws_;
    });
    // Hands out zeroed records 80 bytes apart, or 0 when positions_left_ has run out. taken_ only
    // grows, so the first record of a test is kPositions and the second kPositions + 80.
    Double(slots::TakeFreePosition, [this](PPCContext& c, uint8_t* b) {
      if (positions_left_ == 0) {
        c.r3.u64 = 0;
        return;
      }
      --positions_left_;
      const uint32_t p = kPositions + 80 * taken_++;
      for (uint32_t i = 0; i < 80; i += 4) Store32(b, p + i, 0);
      c.r3.u64 = p;
    });
    // These only record their calls; a released position does not come back to TakeFreePosition.
    for (auto* slot : SlotList{&slots::ActiveListPrepend, &slots::SetPositionFlag4, &slots::ActiveListRemove,
                       &slots::ClearPositionFlag4, &slots::ReleasePosition})
      Double(*slot);
    sounds_ = &Double(slots::PlaySoundEffect, [](PPCContext& c, uint8_t*) { c.r3.u64 = kSoundSlotTable; });
    placed_ = &Double(slots::SetSoundPositionForward);
    Double(slots::TileFloorHeight, [](PPCContext& c, uint8_t*) { c.f1.f64 = 3.0; });
    // Agrees with the room byte written into kTile below; change both together.
    DoubleReturning(slots::TileRoom, 4);
    network_ = &DoubleReturning(slots::IsNetworkGame, 0);
    DoubleReturning(slots::NetMultiplayerFlagGet, 1);
    events_ = &Double(slots::ExplosionEventSend);
    Double(slots::CrtCos, [](PPCContext& c, uint8_t*) { c.f1.f64 = std::cos(c.f1.f64); });
    Double(slots::CrtSin, [](PPCContext& c, uint8_t*) { c.f1.f64 = std::sin(c.f1.f64); });
    // Adds the same offset of 12 at which the room origins were written above.
    Double(slots::RoomPositionAddress, [](PPCContext& c, uint8_t* b) {
      c.r3.u64 = Load32(b, kRoomTable) + kRoomEntrySize * c.r3.u32 + 12;
    });

    WriteU16(kTile, 0x0123);  // id
    WriteU8(kTile + 2, 0x45);  // sub-id
    WriteU8(kTile + 3, 4);     // room
    WriteRooms({2, 3});
    WritePoint(kPoint, 10.0f, 20.0f, 30.0f);
  }

  struct TypeValues {
    int16_t duration;
    int16_t debris;
    uint8_t sound;
    float damage;
  };
  // Clears the whole entry before filling it, so a type can be rewritten within a test without old
  // values left over. Do it before Start, as the tests here do.
  void WriteType(int32_t type, TypeValues v) {
    const uint32_t t = kExplosionTypeTable + kExplosionTypeSize * static_cast<uint32_t>(type);
    for (uint32_t i = 0; i < kExplosionTypeSize; i += 4) WriteU32(t + i, 0);
    // With the drift scale of 1 these sizes give a placement box reaching 4 / 2 + 1.5 = 3.5 across
    // and 2 / 2 + 1.5 = 2.5 up.
    WriteF32(t + 0, 4.0f);   // size a
    WriteF32(t + 4, 2.0f);   // size b
    WriteF32(t + 16, 1.0f);  // drift scale
    // The radius runs evenly between the two over the duration: at age 8 of 40 it is 5 + 4 x 8 /
    // 40 = 5.8.
    WriteF32(t + 20, 5.0f);  // radius at the start
    WriteF32(t + 24, 9.0f);  // radius at the end
    WriteU16(t + 28, static_cast<uint16_t>(v.duration));
    WriteU16(t + 30, 2);     // flame budget
    // The explosion ends this many ages before its duration, so a duration of 40 ends at 36.
    WriteF32(t + 32, 4.0f);  // end margin
    WriteU16(t + 36, static_cast<uint16_t>(v.debris));
    WriteF32(t + 40, 1.0f);
    WriteF32(t + 44, 2.0f);
    WriteF32(t + 48, 3.0f);
    WriteF32(t + 52, 4.0f);
    // The emitter kind handed to SpawnSpriteEffect.
    WriteU8(t + 56, 6);
    WriteU8(t + 57, v.sound);
    WriteF32(t + 60, v.damage);
  }
  // Takes the list by value because it appends the kNoRoom terminator; an empty list becomes the
  // terminator alone.
  void WriteRooms(std::vector<uint8_t> rooms) {
    rooms.push_back(kNoRoom);
    for (size_t i = 0; i < rooms.size(); ++i) WriteU8(kRooms + static_cast<uint32_t>(i), rooms[i]);
  }
  void WritePoint(uint32_t at, float x, float y, float z) {
    WriteF32(at, x);
    WriteF32(at + 4, y);
    WriteF32(at + 8, z);
  }

  // Installs the player count before the set-up runs, replacing SetUp's. A failed ASSERT leaves
  // only this helper, not the test that called it.
  void SetupPools(uint32_t players = 1) {
    DoubleReturning(slots::CountPlayers, players);
    ASSERT_FALSE(Call(slots::EffectPoolSetupA).stopped);
  }

  // StartExplosion with its two stack arguments placed as a caller does.
  CallResult Start(uint32_t source, int32_t type, uint32_t ground, uint32_t tile = kTile, uint32_t inherited = 0,
                   uint32_t destroyed = 0xFFFFFFFFu, uint32_t from_peer = 0) {
    // This has to equal the stack pointer the routine is entered with, or it would read other
    // words as its ninth and tenth arguments; the first eight travel in registers.
    const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
    rex::Store64(base(), StackArgumentSlot(sp, 9), destroyed);
    rex::Store64(base(), StackArgumentSlot(sp, 10), from_peer);
    return Call(slots::StartExplosion,
                {source, kPoint, tile, static_cast<uint32_t>(type), ground, 2, kRooms, inherited});
  }

  uint32_t Explosion(uint32_t i) const { return ReadU32(kExplosionPool) + sizeof(ExplosionRecord) * i; }
  // The reference is into guest memory, so a test that sets a field, such as age, changes what the
  // next step reads.
  ExplosionRecord& ExplosionAt(uint32_t i) { return View<ExplosionRecord>(base(), Explosion(i)); }
  DebrisParticle& Particle(uint32_t i) {
    return View<DebrisParticle>(base(), ReadU32(kDebrisParticles) + sizeof(DebrisParticle) * i);
  }
  // A particle counts as live while its age is above 0; the number of records comes from the guest
  // word, not from a constant here.
  uint32_t LiveParticles() {
    uint32_t n = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(ReadU32(kDebrisParticleCount)); ++i)
      n += Particle(static_cast<uint32_t>(i)).age > 0;
    return n;
  }

  std::deque<uint32_t> words_;  // the random table's next words; then 0x40000000
  uint32_t draws_ = 0;
  // Shared with any test that installs its own PoolAllocRaw, which has to move it on in the same
  // way.
  uint32_t next_block_ = kPoolArea;
  uint32_t taken_ = 0;
  // Set it to 0 to make the next TakeFreePosition fail.
  uint32_t positions_left_ = 100;
  // These recorders are null until SetUp has installed their doubles.
  CallRecorder* sounds_ = nullptr;
  CallRecorder* placed_ = nullptr;
  CallRecorder* network_ = nullptr;
  CallRecorder* events_ = nullptr;
};

}  // namespace tb::test
