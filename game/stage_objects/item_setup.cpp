// Set-up of items (kind 8), in the world or carried by a character, and of
// automatic guns (kind 13), which are aimed at their target pad.
#include <cmath>

#include "world_records/world_records.h"
#include "core_matrix/matrix.h"
#include "game_setup/game_setup.h"
#include "game_items/items.h"
#include "players/modifier_records.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "rex/logging.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace {

// The item routine settles a record's code, model number and scale before anything is loaded,
// because CreateObjectFromSetup later reads the model number and scale back from the record. Items
// carried by a character branch off early and end in CreateKind8Extra, without a pad or the
// multiplayer rules. The gun routine works the other way round: it creates the object first, then
// turns the set-up integers into scaled floats in place, and last works out the resting angles
// from the position that creation gave it.
constexpr uint32_t kPlainItemModifier = 28;
constexpr uint8_t kPlainItemCode = 25;
constexpr uint16_t kPlainItemModel = 211, kPlainItemScale = 256;
constexpr uint8_t kSlotCodeFirst = 240, kSlotCodeLast = 247;
constexpr uint8_t kTypeTwoOnlyCode = 88;
constexpr uint32_t kGunBlockSize = 48;
constexpr uint32_t kStagePool = 1;

auto log() { return rex::GetLogger("stage"); }

// Codes 24 to 28 lie between the two ranges and are kept, so the plain code 25 is never replaced
// by itself.
bool replaced_by_modifier(uint8_t code) { return (code >= 2 && code <= 23) || (code >= 29 && code <= 31); }

// The result comes back in ctx.f1, so it has to be read before another guest call overwrites that
// register.
float angle(PPCContext& ctx, uint8_t* base, float s, float c) {
  slots::AngleOfVector2.Call(ctx, base, s, c);
  return static_cast<float>(ctx.f1.f64);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(SetupKind8Item, uint32_t stage, uint32_t record, uint32_t index) {
  auto& item = View<ItemObjectRecord>(base, record);
  if ((View<ObjectRecord>(base, record).flags.get() & kObjFlagCharacterCarried) != 0) {
    // With the carried flag set, the pad field holds a character id, not a pad number.
    const int32_t id = View<ObjectRecord>(base, record).pad.get();
    const uint32_t c = StageObjectsCallsUp().find_character_slot_by_id.Call(ctx, base, static_cast<uint32_t>(id));
    if (c == 0 || Load32(base, c + 24) == 0 || Load32(base, c + 28) == 0) {
      log()->warn("Stage set-up: character {} of item record {} is not there", id + 1, static_cast<int32_t>(index) + 1);
      return;
    }
    if (slots::IsModifierActiveForCurrentPlayer.Call(ctx, base, kPlainItemModifier) != 0 &&
        replaced_by_modifier(static_cast<uint8_t>(item.code))) {
      item.code = static_cast<int8_t>(kPlainItemCode);
      View<ObjectRecord>(base, record).model_number = static_cast<int16_t>(kPlainItemModel);
      Store16(base, record, kPlainItemScale);
    }
    // The code is read again here so that a replacement made just above decides which model is
    // loaded.
    const uint32_t code = static_cast<uint8_t>(item.code);
    slots::LoadItemModel.Call(ctx, base, static_cast<int32_t>(code));
    StageObjectsCallsUp().ensure_item_asset_loaded.Call(ctx, base, code);
    slots::CreateKind8Extra.Call(ctx, base, record, c);
    return;
  }
  bool create = true;
  // With fewer than two players this block is skipped: kCurrentItemSlot keeps its old value, and
  // code 88 or a slot code goes on as it stands. Otherwise the word is first set to all ones, so
  // an item outside the slots does not inherit the slot of the item before it.
  if (static_cast<int32_t>(slots::CountPlayers.Call(ctx, base)) >= 2) {
    Store32(base, kCurrentItemSlot, 0xFFFFFFFF);
    const uint8_t code = static_cast<uint8_t>(item.code);
    if (code == kTypeTwoOnlyCode) {
      create = static_cast<uint32_t>(slots::GetGameTypeIndex.Call(ctx, base)) == 2;
    } else if (code >= kSlotCodeFirst && code <= kSlotCodeLast) {
      // Code 243 gives slot 3, whose entry starts 24 bytes into the table.
      const uint32_t slot = code - kSlotCodeFirst;
      Store32(base, kCurrentItemSlot, slot);
      const uint32_t table = StageObjectsCallsUp().current_mode_item_slots.Call(ctx, base);
      if (table == 0) {
        log()->warn("Stage set-up: the game mode has no item slots for record {}", static_cast<int32_t>(index) + 1);
        create = false;
      } else {
        const auto& e = View<ItemSlotRecord>(base, table + 8 * slot);
        // The entry is copied into the record even when its placed byte is 0; that byte only
        // decides whether an object is created.
        item.code = e.code;
        View<ObjectRecord>(base, record).model_number = e.model_number.get();
        View<ObjectRecord>(base, record).extra_scale = e.extra_scale.get();
        create = e.placed != 0;
      }
    }
  }
  const uint32_t code = static_cast<uint8_t>(item.code);
  // This test comes after the slot lookup because a slot entry may itself bring in code 0, which
  // also means no object.
  if (code == 0 || !create) return;
  slots::LoadItemModel.Call(ctx, base, static_cast<int32_t>(code));
  StageObjectsCallsUp().ensure_item_asset_loaded.Call(ctx, base, code);
  slots::CreateObjectFromSetup.Call(ctx, base, stage, record, static_cast<int32_t>(index));
}

TB_GUEST_SIGNED_FUNCTION(SetupKind13Object, uint32_t stage, uint32_t record, uint32_t index) {
  slots::CreateObjectFromSetup.Call(ctx, base, stage, record, static_cast<int32_t>(index));
  auto& gun = View<GunRecord>(base, record);
  // The scaled floats are stored over these same fields further down, so all four integers are
  // taken out first.
  const int32_t aim_speed = SetupInteger(gun.top_aim_speed), range = SetupInteger(gun.range);
  const int32_t yaw_upper = SetupInteger(gun.yaw_upper), yaw_lower = SetupInteger(gun.yaw_lower);
  const float c0 = ImageFloat(base, kSetupDefaultC0);
  gun.base_yaw = c0;
  gun.target_pitch = c0;
  for (be<float>* f : {&gun.yaw, &gun.yaw_speed, &gun.pitch, &gun.pitch_speed, &gun.spin, &gun.barrel_angle, &gun.hits})
    *f = c0;
  for (be<uint32_t>* w : {&gun.shots, &gun.sounds[0], &gun.sounds[1], &gun.on_target}) *w = 0;
  gun.last_seen = -1;
  gun.tight_aim_at = 0xFFFFFFFF;
  gun.next_sound_at = -1;
  const uint32_t block = slots::PoolAllocRaw.Call(ctx, base, kGunBlockSize, kStagePool);
  // When the pool has no block left, tracer stays 0 and the marker byte is not written.
  if (block != 0) Store8(base, block, 0xFF);
  gun.tracer = block;
  const float a = ImageFloat(base, kGunAngleA), b = ImageFloat(base, kGunRateB);
  gun.top_aim_speed = static_cast<float>(aim_speed) * a;
  gun.range = static_cast<float>(range) * b;
  gun.yaw_upper = static_cast<float>(yaw_upper) * a;
  gun.yaw_lower = static_cast<float>(yaw_lower) * a;
  // The barrel field still carries the pad number at this point, which is why the clearing above
  // leaves it out. A negative number means no target, and the gun keeps the default for both
  // angles.
  const int32_t target = static_cast<int32_t>(gun.barrel.get());  // the set-up's target pad
  if (target < 0) return;
  const uint32_t pad = PadAddress(base, target);
  const uint32_t position = View<ObjectRecord>(base, record).position.get();
  auto& pr = View<PositionRecord>(base, position);
  if (pad == 0 || position == 0) {
    // A gun that was not created, or a pad the stage lacks, has nothing to aim.
    log()->warn("Stage set-up: gun record {} cannot aim at pad {}", static_cast<int32_t>(index) + 1, target);
    return;
  }
  const auto& aim = View<StagePad>(base, pad);
  const float dx = aim.position[0] - pr.x;
  const float dy = aim.position[1] - pr.y;
  const float dz = aim.position[2] - pr.z;
  gun.base_yaw = angle(ctx, base, dx, dz);
  // Pitch sets the height difference against the horizontal distance: with dx 3, dz 4 and dy 5 the
  // distance is 5, so the angle is that of the pair (5, 5).
  gun.target_pitch = angle(ctx, base, dy, std::sqrt(dx * dx + dz * dz));
}
