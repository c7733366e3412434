// The current player's stage set-up: the player code's global words, the
// stage's player set-up list (spawn pads, start items and ammunition, the
// clock, intro views, stage words), the placement on a spawn pad or at the
// origin, the body object in the world list and the first view.
#include <cmath>

#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "core_matrix/matrix.h"
#include "core_random/core_random.h"
#include "stage_words/stage_words.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "player_control/inventory.h"
#include "player_control/player_control.h"
#include "player_control/player_life.h"
#include "players/player_record.h"
#include "players/record_accessors.h"
#include "players/record_words.h"
#include "players/item_tables.h"
#include "ai_commands/text_panel_words.h"
#include "rex/logging.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "player_control/player_view.h"
#include "player_control/player_stage_setup.h"
#include "player_control/view_update.h"
#include "image_constants.h"
#include "stage_objects/setup_records.h"
#include "tb_pch/signed_words.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace tb {
namespace {

using namespace tb::life;

// Words of the player code that only receive their start values here.
constexpr uint32_t kStage54Flag = 0x82F1F8BC;
// Head of a linked list that stage_entry builds through the entries' own next words. The two words
// after it hold the list's length and the entry picked by choose_intro_entry.
constexpr uint32_t kIntroEntryList = 0x82F1F93C;
constexpr uint32_t kIntroEntryCount = 0x82F1F940;
constexpr uint32_t kIntroEntry = 0x82F1F944;
constexpr uint32_t kClearedWords = 0x82F1F11C;  // ten words

// The stage 54 flag is missing from this list on purpose of order: it gets its value before the
// loop runs, and a zero here would wipe it. The list includes the two sound handle words and
// kTimedExplosionsOn, so a stage starts with no kept sounds and timed explosions off.
constexpr uint32_t kZeroWords[] = {0x82F1F8B4, 0x82F1F8B8, 0x82F1F8C0, 0x82F1F8C4, 0x82F1F8C8, 0x82F1F8CC,
                                   0x82F1F8D0, 0x82F1F8D4, 0x82F1F8D8, 0x82F1F8DC, 0x82F1F8E4, 0x82F1F8E8,
                                   0x82F1F90C, 0x82F1F918, 0x82F1F928, 0x82F1F920, 0x82F1F924, 0x82F1F92C,
                                   0x82F1F938, 0x82F1F94C, 0x82F1F950, 0x82F1F41C};
constexpr uint32_t kZeroFloats[] = {0x82F1F434, 0x82F1F438, 0x82F1F43C, 0x82F1F8E0, 0x82F1F8EC,
                                    0x82F1F8F0, 0x82F1F8F4, 0x82F1F8F8, 0x82F1F8FC, 0x82F1F900,
                                    0x82F1F904, 0x82F1F908, 0x82F1F910, 0x82F1F914, kIntroPathTime};
// These start at 1, so they must stay out of the two zero lists.
constexpr uint32_t kViewFlagWords[] = {kIntroPathStep, 0x824240BC};

// Image constants.
constexpr uint32_t kViewFloatStart = 0x82003D08;

constexpr int32_t kStageWithFlag = 54;


// Replaces a signed integer by its scaled float at the same address, which may be done once per
// word. With a scale of 0.5, 90 becomes 45.0, stored as 0x42340000; a second pass would read those
// bits as the integer 1110704128.
void int_to_scaled_float(uint8_t* base, uint32_t a, float scale) {
  StoreF32(base, a, static_cast<float>(LoadS32(base, a)) * scale);
}

// Has to run before the list walk. The walk adds spawn pads, intro entries, path points, start
// items and the clock on top of these zeros, so a later reset would lose them.
void write_global_start_values(PPCContext& ctx, uint8_t* base) {
  const float zero = ImageFloat(base, kConstA80);
  Store32(base, kPlayerDiedFlag, 0);
  Store32(base, kStage54Flag, static_cast<int32_t>(slots::CurrentStage.Call(ctx, base)) == kStageWithFlag ? 1 : 0);
  for (uint32_t a : kZeroWords) Store32(base, a, 0);
  for (uint32_t a : kZeroFloats) StoreF32(base, a, zero);
  for (uint32_t a : kViewFlagWords) Store32(base, a, 1);
  StoreF32(base, kMenuLevel, ImageFloat(base, kViewFloatStart));
  // Resetting the count is enough to empty the pad table. Its old addresses stay in memory beyond
  // the count.
  Store32(base, kSpawnPadCount, 0);
  Store32(base, kIntroEntryList, 0);
  Store32(base, kIntroEntryCount, 0);
  Store32(base, kIntroEntry, 0);
  Store32(base, kPathPoints, 0);
  Store32(base, kStartItemHand0, 0);
  Store32(base, kStartItemHand1, 0);
  StoreF32(base, kFloatClock, zero);
}

// Item code to the asset it needs; 0 = none.
uint32_t item_asset(uint32_t code) {
  // Codes 25 and 32 share one asset. A code outside the table, including a negative one seen as
  // unsigned, gives 0.
  switch (code) {
    case 3: return 186;
    case 24: return 203;
    case 25:
    case 32: return 202;
    case 26: return 196;
    case 27: return 201;
    case 28: return 200;
    case 29: return 199;
    case 33: return 226;
    case 34: return 273;
    case 47: return 245;
    case 48: return 246;
    default: return 0;
  }
}

// Lives for one walk over the set-up list, so the choice of start items begins afresh with each
// player's set-up.
struct WalkState {
  bool start_items_taken = false;
};

// Applies one entry of the set-up list at guest address e. Pad, item and ammunition entries count
// only when their selector matches the current one. Entries that are rewritten in place are
// converted in the first player's walk alone. Unknown types are passed over.
void stage_entry(PPCContext& ctx, uint8_t* base, uint32_t e, int32_t type, uint32_t player, WalkState& w) {
  auto& pl = View<PlayerRecord>(base, player);
  switch (type) {
    case kSetupSpawnPad: {
      const uint32_t pads = Load32(base, kSetupPadsWord);
      const auto& spawn = View<SetupSpawnPadEntry>(base, e);
      // A stage without a pad table drops its spawn pad entries here, because the entry holds just
      // an index into that table.
      if (pads == 0 || spawn.selector != SetupSelector(ctx, base)) return;
      const int32_t count = LoadS32(base, kSpawnPadCount);
      // The pad table has 27 places; further pads of an oversized list are
      // left out rather than written over the words that follow it.
      if (count < 0 || count >= static_cast<int32_t>(kSpawnPadCapacity)) return;
      // Stores the pad's address rather than its index. With a count of 3 the address goes to
      // kSpawnPads + 12, and the count then becomes 4.
      Store32(base, kSpawnPads + 4 * static_cast<uint32_t>(count), pads + kPadRecordBytes * spawn.pad);
      Store32(base, kSpawnPadCount, static_cast<uint32_t>(count + 1));
      return;
    }
    case kSetupItem: {
      const auto& gift = View<SetupGiftEntry>(base, e);
      if (gift.selector != SetupSelector(ctx, base)) return;
      const uint32_t first = gift.first, second = gift.second;
      // The first item's asset is requested before the item is given. The second item's load sits
      // in the callback, so it happens if GiveListItem calls it.
      CallGuest(ctx, base, slots::EnsureItemAssetLoaded, {first});
      GiveListItem(ctx, base, first, second, [&] { CallGuest(ctx, base, slots::EnsureItemAssetLoaded, {second}); });
      // The first matching item entry decides the start items, and later ones give their items
      // without changing the hands. A negative second item means none, and hand 1 then keeps the 0
      // from the start values.
      if (!w.start_items_taken) {
        Store32(base, kStartItemHand0, first);
        if (static_cast<int32_t>(second) >= 0) Store32(base, kStartItemHand1, second);
        w.start_items_taken = true;
      }
      return;
    }
    case kSetupAmmo: {
      const auto& gift = View<SetupGiftEntry>(base, e);
      if (gift.selector == SetupSelector(ctx, base))
        slots::GivePlayerAmmo.Call(ctx, base, static_cast<int32_t>(gift.first), static_cast<int32_t>(gift.second));
      return;
    }
    case kSetupValues: {
      // The first entry of this type is kept and later ones are not. This comes before the player
      // index test because every player's set-up clears the word again, while the conversion below
      // happens once.
      if (Load32(base, kPathPoints) == 0) Store32(base, kPathPoints, e);
      // The values are converted in place, so only the first player's walk
      // may convert them: a second walk would scale floats read as integers.
      if (slots::GetCurrentPlayerIndex.Call(ctx, base) != 0) return;
      const float scale = ImageFloat(base, kConst3D04);
      // Converts the five words at +8, +12, +16, +20 and +24. The word at +4 stays as it was.
      for (uint32_t o = 8; o <= 24; o += 4) int_to_scaled_float(base, e + o, scale);
      return;
    }
    case kSetupStageWord:
      Store32(base, kPlayerSetupStage, View<SetupWordEntry>(base, e).value);
      return;
    case kSetupPlayerWord:
      pl.outfit = static_cast<int32_t>(View<SetupWordEntry>(base, e).value);
      return;
    case kSetupIntroView: {
      // Later players must not come past this point: the numbers and text ids below are replaced
      // in place, and linking an entry a second time would spoil the list.
      if (slots::GetCurrentPlayerIndex.Call(ctx, base) != 0) return;
      auto& intro = View<SetupIntroEntry>(base, e);
      // The entry goes in at the head, so the list runs backwards: A, B, C in the set-up list
      // become C, B, A.
      intro.next = Load32(base, kIntroEntryList);
      Store32(base, kIntroEntryList, e);
      Store32(base, kIntroEntryCount, Load32(base, kIntroEntryCount) + 1);
      const float position = ImageFloat(base, kConstF40), scale = ImageFloat(base, kConst3D04);
      for (uint32_t o : {4u, 8u, 12u}) int_to_scaled_float(base, e + o, position);
      for (uint32_t o : {16u, 20u}) int_to_scaled_float(base, e + o, scale);
      // The text id is in the upper half of the word, so 0x00120000 asks for text 0x12. The result
      // takes the id's place. A subtitle word of 0 means no subtitle and stays 0.
      intro.title = slots::TextById.Call(ctx, base, intro.title >> 16);
      if (intro.subtitle != 0) intro.subtitle = slots::TextById.Call(ctx, base, intro.subtitle >> 16);
      return;
    }
    case kSetupClock: {
      // The clock counts sixtieths of a second on a twelve-hour dial: 3600 to the minute and
      // 216000 to the hour. 3 hours 15 minutes give 648000 + 54000 = 702000. Hour 12 counts as 0,
      // minutes from 60 up wrap without adding an hour, and zero or negative values add nothing.
      const int32_t hours = LoadS32(base, e + 4), minutes = LoadS32(base, e + 8);
      float clock = ImageFloat(base, kConstA80);
      if (minutes > 0) clock = static_cast<float>((minutes % 60) * 3600);
      if (hours > 0) clock = static_cast<float>((hours % 12) * 216000) + clock;
      StoreF32(base, kFloatClock, clock);
      return;
    }
    case kSetupViewTable:
      Store32(base, kTextPanelList, View<SetupWordEntry>(base, e).value);
      return;
    default:
      return;
  }
}

// Picks one entry of the intro list at random. An empty list returns before a random word is
// drawn, so it does not move the random sequence on, and the chosen entry stays 0.
void choose_intro_entry(PPCContext& ctx, uint8_t* base) {
  const uint32_t head = Load32(base, kIntroEntryList);
  if (head == 0) return;
  const uint32_t count = Load32(base, kIntroEntryCount);
  uint32_t entry = head;
  // The remainder gives 0 to count - 1 steps from the head. With three entries a random word of 7
  // gives one step, to the second entry. A count of 0 is caught first, as it would divide by zero.
  const uint32_t steps = count == 0 ? 0 : RandomWord(ctx, base) % count;
  for (uint32_t i = 0; i < steps && entry != 0; ++i) entry = View<SetupIntroEntry>(base, entry).next;
  Store32(base, kIntroEntry, entry);
}

}  // namespace
}  // namespace tb

// Sets up the player for a new stage. The order matters: the start values are cleared, the list
// walk fills in pads and items, and the spawn point is then chosen from those pads. Placement,
// body and first view follow from that point.
TB_GUEST_SIGNED_FUNCTION(PlayerStageSetup) {
  const uint32_t player = CurrentPlayerAddress(base);
  auto& plr = View<PlayerRecord>(base, player);
  const float zero = ImageFloat(base, kConstA80);
  GuestFrame frame(ctx, 16);
  const uint32_t position = frame.locals();
  // The point starts at the origin before it goes to ChooseSpawnPoint, and heading 0 is the
  // matching default when no pad is returned.
  for (uint32_t i = 0; i < 3; ++i) StoreF32(base, position + 4 * i, zero);
  float heading = zero;

  write_global_start_values(ctx, base);
  WalkState walk;
  WalkPlayerSetupList(ctx, base, Load32(base, kPlayerSetupListWord),
                      [&](uint32_t e, int32_t type) { stage_entry(ctx, base, e, type, player, walk); });
  choose_intro_entry(ctx, base);

  slots::GiveInventoryItem.Call(ctx, base, 1u);
  // Without a matching item entry in the list, hand 0 starts with item 1, the item given just
  // above, and hand 1 keeps 0.
  if (!walk.start_items_taken) Store32(base, kStartItemHand0, 1);
  plr.motion_float380 = zero;
  plr.vertical_speed = ImageFloat(base, kConst3CDC);
  plr.motion_float388 = zero;

  const SpawnPoint spawn = ChooseSpawnPoint(ctx, base, position);
  if (spawn.pad != 0) {
    const auto& pad = View<StagePad>(base, spawn.pad);
    // The angle comes back in the context's float result, so it has to be read before another
    // call. Taking it from a full turn fits the facing formula below: for an angle a the facing
    // becomes (sin a, 0, cos a). A quarter turn gives a yaw of 270 degrees and a facing along +x.
    slots::AngleOfVector2.Call(ctx, base, static_cast<float>(pad.facing[0]), static_cast<float>(pad.facing[2]));
    heading = ImageFloat(base, kFullTurnRadians) - FloatResult(ctx);
  }
  plr.yaw = heading * ImageFloat(base, kRadiansToDegrees);
  plr.ground_height = spawn.floor;
  plr.rise_smoothing = spawn.floor * ImageFloat(base, kFloorLevelScale);

  // This writes a default facing along +z into the player's placement block, so the facing of the
  // heading has to be stored after it.
  slots::InitPlayerPlacement.Call(ctx, base, player + kPlayerPlacement, position, spawn.room);
  plr.facing_x = -static_cast<float>(std::sin(heading));
  plr.facing_y = zero;
  plr.facing_z = static_cast<float>(std::cos(heading));

  slots::PlayerStageSetupLeaf.Call(ctx, base, ImageFloat(base, kPlayerScale));
  for (uint32_t i = 0; i < 10; ++i) Store32(base, kClearedWords + 4 * i, 0);
  slots::ResetPlayerMessages.Call(ctx, base);
  slots::ResetStageMessages.Call(ctx, base);

  const auto& place = View<Vec3>(base, position);
  const float x = place.x, y = place.y, z = place.z;
  const uint32_t body = slots::TakeFreePosition.Call(ctx, base);
  auto& b = View<PositionRecord>(base, body);
  plr.body_object = body;
  plr.previous_position[0] = x;
  plr.previous_position[1] = y;
  plr.previous_position[2] = z;
  // With the free list used up the player has no body; everything that
  // reads +428 checks it for 0.
  if (body != 0) {
    // Owner 0 means the body has no character yet, which is what PlayerBodyStageSetup looks for
    // when it decides to build one. Type, point and triangle are filled in before the body joins
    // the active list, so the list does not receive a half-filled record.
    b.owner = 0;
    Store8(base, body, kPlayerBodyType);
    b.x = x;
    b.y = y;
    b.z = z;
    b.triangle = spawn.room;
    slots::ActiveListAppend.Call(ctx, base, body);
    slots::SetPositionFlag4.Call(ctx, base, body);
  } else {
    rex::GetLogger("player")->warn("Player: no free position left for the player's body");
  }
  ScaleViewPoint(base, player);

  // One player starts with 1, from which AdvanceViewMode leads on through 2 and 3 to 4. It has no
  // case for the 9 used otherwise.
  slots::PlayerViewUpdate.Call(ctx, base,
                               static_cast<int32_t>(slots::CountPlayers.Call(ctx, base)) < 2 ? 1 : 9);
  // The pose list ends with a zero word, which is not counted: three words and then a 0 give 3.
  uint32_t poses = 0;
  while (Load32(base, kBodyPoseList + 4 * poses) != 0) ++poses;
  Store32(base, kBodyPoseCount, poses);
  plr.random_view_anim = 1;
  plr.death_view_finished = static_cast<uint32_t>(0);
  plr.death_fade_started = static_cast<uint32_t>(0);
  Store32(base, kViewCycleCount, 0);
}

// Gives a placement block its defaults: position, view point and eye all at the same point, facing
// along +z, view direction along +x and up along +y. A caller that wants another facing must set
// it afterwards.
TB_GUEST_SIGNED_FUNCTION(InitPlayerPlacement, uint32_t m_address, uint32_t position, uint32_t room) {
  auto& m = View<PlayerPlacement>(base, m_address);
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  m.floor_triangle = room;
  m.view_floor_triangle = room;
  for (auto* point : {&m.position, &m.view_point, &m.view_eye})
    for (uint32_t i = 0; i < 3; ++i) (*point)[i] = LoadF32(base, position + 4 * i);
  m.facing[0] = zero;
  m.facing[1] = zero;
  m.facing[2] = one;
  m.collision_radius = ImageFloat(base, kConstC28);
  m.view_direction[0] = one;
  m.view_direction[1] = zero;
  m.view_direction[2] = zero;
  m.view_up[0] = zero;
  m.view_up[1] = one;
  m.view_up[2] = zero;
}

// Works on the register directly: the item code comes in through r3 and the result leaves through
// it, so the code is turned into an asset before r3 is overwritten. A code without an asset
// returns 0 and loads nothing.
TB_GUEST_FUNCTION(EnsureItemAssetLoaded) {
  const uint32_t asset = item_asset(ctx.r3.u32);
  ctx.r3.u64 = asset == 0 ? 0 : slots::AssetLoadOnce.Call(ctx, base, static_cast<int32_t>(asset));
}

TB_GUEST_SIGNED_FUNCTION(ResetStageMessages) {
  // All ones is -1 when read as a signed number.
  Store32(base, kBlinkTextTicks, 0xFFFFFFFFu);
  Store32(base, kBlinkTextPhases, 0);
  Store32(base, kBlinkTextIndex, 0);
  Store32(base, kGlobalPlayerFlags, 0);
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_ensure_item_asset_loaded{tb::StageObjectsCallsUp().ensure_item_asset_loaded,
                                                         tb::slots::EnsureItemAssetLoaded};
}  // namespace
