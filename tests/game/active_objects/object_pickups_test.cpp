/*
 * Runs the pick-up, walk-over and door-use routines through their guest function slots and checks
 * what they give, say, play and send. The fixture lays out a player, its body and one object in
 * guest memory; a test rewrites that object for its case and then calls a routine on the object's
 * position record. The doubles answer from fixture members, so a test steers a run by changing
 * those members and reads the outcome from call recorders, shown lines and guest memory. Recorders
 * and lines grow through a whole test, so expected counts are running totals unless a starting
 * count was saved. The door fixture adds a door to the same bench and keeps its doubles.
 */
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "support/unplaced_notes.h"
#include "active_objects/active_objects.h"
#include "active_objects/key_hint.h"
#include "world_records/world_records.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_items/hands.h"
#include "stage_words/stage_words.h"
#include "players/item_lists.h"
#include "players/present_players.h"
#include "players/item_tables.h"
#include "render_text/text_bank.h"
#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "net_replication/net_replication.h"
#include "net_replication/thing_presence.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_core.h"
#include "net_transport/net_objects.h"
#include "player_control/inventory.h"
#include "player_control/player_control.h"
#include "player_control/player_view.h"
#include "player_control/inventory_sets.h"
#include "player_control/kill_notices.h"
#include "player_control/player_angles.h"
#include "player_control/player_hud.h"
#include "player_support/player_support.h"
#include "render_draw/render_draw.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/item_list_pages.h"
#include "stage_objects/player_items.h"
#include "support/world_bench.h"
#include "unplaced_values/built_in_block.h"
#include "world_geometry/world_geometry.h"

namespace tb::test {
namespace {

// Must be nonzero for a give to succeed here: SetUp writes 1, and a test writes 0 to see the give
// refused.
constexpr uint32_t kFrameStepWord = 0x82F1E710;
// The first use of the switch turns this word to 1 and the second turns it back to 0.
constexpr uint32_t kStateAWord = 0x82F34354;

// The current player, its body, one object thing at pool index 3 and the
// services around the pick-ups. The pick-up amounts, sounds and messages are
// the real routines; the inventory, ammunition pool and text bank are doubles.
// Text id i reads as the one character i.
class PickupBench : public WorldBench {
 protected:
  // The blocks lie 0x10000 apart. The largest indexed one is kTexts, where 4 bytes for each of
  // 0x1000 text slots take 0x4000, so it cannot run into kKeyedText.
  static constexpr uint32_t kPlayer = kFixture + 0x10000;
  static constexpr uint32_t kBodyPosition = kFixture + 0x20000;
  static constexpr uint32_t kObject = kFixture + 0x30000;
  static constexpr uint32_t kTexts = kFixture + 0x40000;
  static constexpr uint32_t kKeyedText = kFixture + 0x50000;
  static constexpr uint32_t kNetState = kFixture + 0x60000;

  void SetUp() override {
    WorldBench::SetUp();
    WriteU32(0x82F1FAAC, kPlayer);
    WriteU32(kFrameStepWord, 1);
    // Scales ammunition amounts. At 1 they stay as written in the object; the box test sets 0.5.
    WriteF32(0x82424BE4, 1.0f);
    // Reach: within 4 squared on the ground, -1..2 in height; far window 9, -2..3.
    WriteF32(kUnplacedBase + 0xFC00, -0.5f);
    WriteF32(kUnplacedBase + 0xFC04, 4.0f);
    WriteF32(kUnplacedBase + 0xFC08, -1.0f);
    WriteF32(kUnplacedBase + 0xFC0C, 2.0f);
    WriteF32(kUnplacedBase + 0xFC10, 9.0f);
    WriteF32(kUnplacedBase + 0xFC14, -2.0f);
    WriteF32(kUnplacedBase + 0xFC18, 3.0f);
    WriteF32(kUnplacedBase + 0xFC1C, 0.75f);
    WriteF32(kUnplacedBase + 0xFC20, 0.1f);  // a door below this open amount is closed
    // The body stands at the origin, so an object's coordinates are also its offsets from the
    // player and the distances in the case tables can be read off directly.
    WriteF32(kBodyPosition + 12, 0.0f);
    WriteF32(kBodyPosition + 16, 0.0f);
    WriteF32(kBodyPosition + 20, 0.0f);
    // Body, thing and the default line_word share 0x777, so the sight line ends on the thing's own
    // triangle unless a test changes line_word.
    WriteU32(kBodyPosition + 24, 0x777);
    position = PutPosition(base(), 3, {kThingObject, 0, 1.0f, 0.0f, 1.0f, {}, 0x777});
    // With -1 here and in the word at 56 no event goes to the peers; the peers test writes both
    // words for each case.
    WriteU32(position + 60, static_cast<uint32_t>(-1));
    // Has to follow PutPosition, because Object() stores the position address in the object.
    Object(kAmmo);

    // The slot comes from the low 12 bits of the id and the character from its low 16: 0xA43C is
    // written at kTexts + 0x10F0. Ids with different low 12 bits keep separate slots, so several
    // texts can be held at once while a line is built. The second halfword ends the text.
    Double(slots::TextById, [this](PPCContext& c, uint8_t*) {
      const uint32_t at = kTexts + 4 * (c.r3.u32 & 0xFFF);
      WriteU16(at, static_cast<uint16_t>(c.r3.u32));
      WriteU16(at + 2, 0);
      c.r3.u64 = at;
    });
    // Copies the characters at the time of the call, since the guest buffer may be rewritten by
    // the next message. The limit of 120 ends the loop even when no terminator is found.
    shown = &Double(slots::ShowOnScreenMessage, [this](PPCContext& c, uint8_t*) {
      std::vector<uint32_t> v;
      for (uint32_t n = 0; n < 120 && ReadU16(c.r3.u32 + 2 * n) != 0; ++n) v.push_back(ReadU16(c.r3.u32 + 2 * n));
      lines.push_back(v);
    });
    Answer(slots::PlayerEntryTextByKey, 0);
    Answer(slots::LookupEntryText, 0);
    // The flag is read once, here, so it has to be set before SetUp runs. With the doubles in
    // place an object line is the single character 0x100 plus the item number, for example 0x11D
    // for item 29.
    if (!real_messages) {
      Double(slots::FormatObjectMessage, [this](PPCContext& c, uint8_t*) {
        WriteU16(c.r3.u32, static_cast<uint16_t>(0x100 + c.r5.u32));
        WriteU16(c.r3.u32 + 2, 0);
      });
      Double(slots::AppendAmmoUnitText);
    }
    Answer(slots::CountPlayers, 1);
    Answer(slots::CurrentPlayerNetValue, 1);
    Answer(slots::DoorLinkOpenTest, 1);
    Answer(slots::GameSetupValueIsThreeOrOne, 0);
    Answer(slots::GetGameTypeIndex, 0);
    Answer(slots::PlayerHasItem88Free, 0);
    Answer(slots::PlayerHasItem19, 0);
    Answer(slots::InventoryHasPairB, 0);
    Answer(slots::InventoryAddFromObject, 1);
    Answer(slots::InventoryGiveSet, 1);
    Answer(slots::GetPlayerBodyObject, kBodyPosition);
    Answer(slots::ViewEffectWord, 0);
    Answer(slots::CurrentDifficulty, 1);
    Answer(slots::InventoryLeafA, 0);
    Answer(slots::FindPlayerEntryByKey, 0);
    Answer(slots::DoorSideOfPoint, 1);
    Double(slots::CurrentPlayerPitchRadians, [this](PPCContext& c, uint8_t*) { c.f1.f64 = pitch; });
    // r3 is first the address that receives the triangle word and then the result, so the word
    // must be written before r3 is overwritten. The mask is fetched from the guest stack as
    // argument 10.
    Double(slots::CollisionLineTest, [this](PPCContext& c, uint8_t*) {
      line_mask = StackArgument(base(), c, 10);
      WriteU32(c.r3.u32, line_word);
      c.r3.u64 = line_clear;
    });
    // held, item_type and pool are read at call time. Indexing the maps yields 0 for an item or
    // type a test did not mention: it then has ammunition type 0 or an empty pool.
    Double(slots::InventoryHasItemA, [this](PPCContext& c, uint8_t*) { c.r3.u64 = held.count(c.r3.s32) ? 1 : 0; });
    Double(slots::ItemAmmoType, [this](PPCContext& c, uint8_t*) { c.r3.s64 = item_type[c.r3.s32]; });
    Double(slots::GetAmmoCount, [this](PPCContext& c, uint8_t*) { c.r3.s64 = pool[c.r3.s32]; });
    // Cap and capacity are 50 for any type or item, so a test fills a pool by writing 50.
    Double(slots::AmmoTypeAmount, [](PPCContext& c, uint8_t*) { c.r3.s64 = 50; });
    Double(slots::GetAmmoCountForItem, [this](PPCContext& c, uint8_t*) { c.r3.s64 = pool[item_type[c.r3.s32]]; });
    Double(slots::ItemAmmoCapacity, [](PPCContext& c, uint8_t*) { c.r3.s64 = 50; });
    // These doubles only record. A give changes neither pool nor held, and RemoveObject leaves the
    // object where it is, so a test can give the same object twice from the same starting state.
    give_ammo = &Double(slots::GivePlayerAmmo);
    give_item = &Double(slots::GiveInventoryItem);
    remove = &Double(slots::RemoveObject);
    armour = &Double(slots::ObjectPlayerRecordCopy);
    net_send = &Double(slots::NetEventSendB);
    linked = &Double(slots::RequestLinkedObjectStates);
    toggle = &Double(slots::ObjectStateRequestNet);
    pair = &Double(slots::ObjectPairStep);
    hint = &Double(slots::MarkKeyHint);
    Double(slots::HandStartAction);
    Double(slots::SetViewEffectWord);
  }

  // Installs a double that looks its result up at each call, so later writes to answers[&slot]
  // take effect without installing it again. For a slot that never went through Answer, or was
  // doubled anew since, a write to the map changes nothing.
  void Answer(rex::GuestFunctionSlot& slot, uint64_t r3) {
    answers[&slot] = r3;
    Double(slot, [this, s = &slot](PPCContext& c, uint8_t*) { c.r3.u64 = answers[s]; });
  }
  // Clears the object's 256 bytes first, so amounts, flags and damage from an earlier case do not
  // carry over. It also puts the object back at (1, 0, 1), a squared ground distance of 2 from the
  // body and so within reach; a test that moves the object or fills in its fields must do so after
  // this call.
  void Object(uint8_t kind, uint32_t flags8 = 0, uint32_t state = 0) {
    for (uint32_t k = 0; k < 256; k += 4) WriteU32(kObject + k, 0);
    PutObject(base(), kObject, {kind, position, 0, flags8, 0, state});
    WriteF32(kObject + 88, 1.0f);
    WriteF32(kObject + 92, 0.0f);
    WriteF32(kObject + 96, 1.0f);
  }
  // The result tells where the object went: 0 nothing was taken, 1 it was used up, 4 it went into
  // the inventory.
  uint32_t Give(bool show = true) { return Call(slots::GiveObjectToPlayer, {position, show ? 1u : 0u}).u32(); }
  uint32_t Walk() { return Call(slots::ObjectProximityPickup, {position}).u32(); }
  // The sound number is the second argument of the play call; the list covers the test from its
  // start.
  std::vector<uint32_t> Sounds() const {
    std::vector<uint32_t> v;
    for (const auto& call : play_sound->calls) v.push_back(static_cast<uint32_t>(call.r[1]));
    return v;
  }
  // Pairs of ammunition type and the player's new total for it, not the amount added.
  std::vector<std::pair<uint32_t, uint32_t>> AmmoGiven() const {
    std::vector<std::pair<uint32_t, uint32_t>> v;
    for (const auto& call : give_ammo->calls) v.emplace_back(uint32_t(call.r[0]), uint32_t(call.r[1]));
    return v;
  }

  bool real_messages = false;  // the object line is built by the real text routines
  uint32_t position = 0;
  std::map<const rex::GuestFunctionSlot*, uint64_t> answers;
  std::set<int32_t> held;
  // item_type maps an item number to its ammunition type, and pool maps an ammunition type to the
  // rounds the player has.
  std::map<int32_t, int32_t> item_type, pool;
  double pitch = 0;
  // A line_clear of 0 or a line_word other than the thing's triangle each make a walk-over fail.
  // line_mask goes the other way: the double fills it for the test to read. pair_held matters only
  // once a test doubles InventoryHasPairB with a handler that reads it.
  uint32_t line_word = 0x777, line_clear = 1, line_mask = 0, pair_held = 0;
  CallRecorder *shown = nullptr, *give_ammo = nullptr, *give_item = nullptr, *remove = nullptr, *armour = nullptr;
  CallRecorder *net_send = nullptr, *linked = nullptr, *toggle = nullptr, *pair = nullptr, *hint = nullptr;
  std::vector<std::vector<uint32_t>> lines;
  static constexpr uint8_t kKey = 4, kSwitch = 5, kAmmo = 7, kItem = 8, kBox = 20, kArmour = 21;
};

TEST_F(PickupBench, KeysGoToTheInventoryAndAFullInventoryLeavesThemInTheWorld) {
  Object(kKey);
  // Makes this key the hinted thing, which is what the clearing call checked below depends on.
  answers[&slots::ViewEffectWord] = position;
  auto& clear_hint = Double(slots::SetViewEffectWord);
  EXPECT_EQ(Give(), 4u);
  EXPECT_EQ(Sounds(), (std::vector<uint32_t>{229}));
  EXPECT_EQ(lines, (std::vector<std::vector<uint32_t>>{{0xA43C}}));
  ASSERT_EQ(clear_hint.count(), 1u);  // the hint target was this key
  EXPECT_EQ(clear_hint.last().r[0], 0u);
  // An object that goes into the inventory is not passed to RemoveObject.
  EXPECT_EQ(remove->count(), 0u);

  // No free inventory entry: nothing taken, nothing said, the key stays.
  answers[&slots::InventoryAddFromObject] = 0;
  EXPECT_EQ(Give(), 0u);
  // Still 1 from the first give: the refused one added no sound.
  EXPECT_EQ(play_sound->count(), 1u);
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(remove->count(), 0u);

  // A keyed entry's text replaces the fixed one; any other kind says 0xa43f.
  answers[&slots::InventoryAddFromObject] = 1;
  WriteU16(kKeyedText, 'K');
  WriteU16(kKeyedText + 2, 0);
  answers[&slots::PlayerEntryTextByKey] = kKeyedText;
  EXPECT_EQ(Give(), 4u);
  answers[&slots::PlayerEntryTextByKey] = 0;
  Object(30);
  EXPECT_EQ(Give(), 4u);
  // Three lines have been shown by now: the fixed key text, the keyed 'K' and this one for kind
  // 30.
  EXPECT_EQ(lines.back(), (std::vector<uint32_t>{0xA43F}));
  EXPECT_EQ(lines[1], (std::vector<uint32_t>{'K'}));
}

TEST_F(PickupBench, NothingIsTakenWhilePausedOrBarred) {
  Object(kKey);
  WriteU32(kFrameStepWord, 0);
  EXPECT_EQ(Give(), 0u);
  // Restored so that the second refusal can come only from the player's word at 480.
  WriteU32(kFrameStepWord, 1);
  WriteU32(kPlayer + 480, 1);
  EXPECT_EQ(Give(), 0u);
  EXPECT_EQ(play_sound->count() + shown->count(), 0u);
}

TEST_F(PickupBench, AmmunitionIsUsedUpUnlessTagged) {
  Object(kAmmo);
  WriteU32(kObject + 128, 1);  // 10 rounds of type 1
  // This 0x04 is expected again as the third argument of RemoveObject, the one that asks for the
  // place to be kept.
  WriteU8(kObject + 2, 0x04);
  pool[1] = 5;
  EXPECT_EQ(Give(), 1u);
  // The new total is handed over: 5 rounds held plus 10 from the object make 15.
  EXPECT_EQ(AmmoGiven(), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 15}}));
  EXPECT_EQ(Sounds(), (std::vector<uint32_t>{234}));
  ASSERT_EQ(remove->count(), 1u);
  EXPECT_EQ(remove->last().r[0], kObject);
  EXPECT_EQ(remove->last().r[1], 0u);  // the caller keeps the position record
  EXPECT_EQ(remove->last().r[2], 0x04u);
  EXPECT_EQ(lines.size(), 1u);
  // Without messages, and a tagged object goes to the inventory instead.
  Object(kAmmo, 0, 0x10);
  WriteU32(kObject + 128, 1);
  EXPECT_EQ(Give(false), 4u);
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(remove->count(), 1u);
}

TEST_F(PickupBench, AmmoBoxGivesEachAmountAndTypeTwoAsTypeOne) {
  Object(kBox);
  // The box holds 16-bit amounts at 126 + 4n, and entry 2 is given out as type 1.
  WriteU16(kObject + 126 + 8, 6);    // n = 2
  WriteU16(kObject + 126 + 40, 3);   // n = 10
  // Halves the amounts and drops the fraction: 6 becomes 3, and 3 becomes 1.5 and then 1. The
  // pools are empty, so the totals below equal these amounts.
  WriteF32(0x82424BE4, 0.5f);
  EXPECT_EQ(Give(false), 1u);
  EXPECT_EQ(AmmoGiven(), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 3}, {10, 1}}));
  // Type 10 brings item 3; the box's own sound closes.
  EXPECT_EQ(give_item->count(), 1u);
  EXPECT_EQ(give_item->last().r[0], 3u);
  EXPECT_EQ(Sounds(), (std::vector<uint32_t>{234}));
}

TEST_F(PickupBench, ArmourSetsTheAmountAndSaysWhichTextTheSetUpWants) {
  Object(kArmour);
  WriteF32(kObject + 132, 40.0f);
  EXPECT_EQ(Give(), 1u);
  ASSERT_EQ(armour->count(), 1u);
  EXPECT_EQ(armour->last().f[0], 40.0);
  EXPECT_EQ(Sounds(), (std::vector<uint32_t>{81}));
  // Only this answer changes between the two gives, so it alone turns the line from 0xA43E into
  // 0xA43D.
  answers[&slots::GameSetupValueIsThreeOrOne] = 1;
  Give();
  EXPECT_EQ(lines, (std::vector<std::vector<uint32_t>>{{0xA43E}, {0xA43D}}));
}

TEST_F(PickupBench, ItemsGiveTheirSetAmmunitionAndOneLine) {
  Object(kItem);
  WriteU8(kObject + 128, 29);
  item_type[29] = 7;
  EXPECT_EQ(Give(), 1u);
  EXPECT_EQ(Sounds(), (std::vector<uint32_t>{235}));
  ASSERT_EQ(give_item->count(), 1u);
  // The recorded call names item 30, although the object itself holds item 29.
  EXPECT_EQ(give_item->last().r[0], 30u);
  // The object line counts as shown: no ammunition line after it.
  EXPECT_EQ(lines, (std::vector<std::vector<uint32_t>>{{0x100 + 29}}));
  // One round on top of an empty pool of type 7.
  EXPECT_EQ(AmmoGiven(), (std::vector<std::pair<uint32_t, uint32_t>>{{7, 1}}));

  // Nothing new in the set and no list text: the ammunition line is shown.
  answers[&slots::InventoryGiveSet] = 0;
  Give();
  EXPECT_EQ(lines.size(), 2u);
  // Only the first character is compared, because the routine that appends the unit text is
  // doubled on this bench.
  EXPECT_EQ(lines.back().front(), 0xA400u);  // lead-in of the ammunition line (one player)

  // An item on the player's list goes to the inventory.
  Object(kItem, 0, 0x400);
  WriteU8(kObject + 128, 40);
  EXPECT_EQ(Give(), 4u);
  EXPECT_EQ(lines.back(), (std::vector<uint32_t>{0x100 + 40}));
  // Both removals come from the two earlier gives of item 29; the inventory take adds none.
  EXPECT_EQ(remove->count(), 2u);
}

class RealObjectLinePickupBench : public PickupBench {
 protected:
  // Set in the constructor because SetUp already reads the flag, and a test body would be too
  // late.
  RealObjectLinePickupBench() { real_messages = true; }
};

TEST_F(RealObjectLinePickupBench, TakenItemsAreNamedByTheRealObjectLine) {
  WriteU16(kUnplacedBase + 0x10010, 'B');  // start of a line without a lead-in
  WriteU16(kUnplacedBase + 0x10012, 0);
  // An ammunition item: the ammunition line for one unit of its type.
  Object(kItem);
  WriteU8(kObject + 128, 29);
  item_type[29] = 7;
  EXPECT_EQ(Give(), 1u);
  // Each text id reads as one character, so these three values show which texts were joined and in
  // what order.
  EXPECT_EQ(lines, (std::vector<std::vector<uint32_t>>{{0xA400, 0xA402, 0xA40C}}));
  // An item on the player's list: its name after the line's start.
  Object(kItem, 0, 0x400);
  WriteU8(kObject + 128, 40);
  EXPECT_EQ(Give(), 4u);
  EXPECT_EQ(lines.back(), (std::vector<uint32_t>{'B', 0xA43B}));
}

TEST_F(PickupBench, TeamItemOfANetworkGameRaisesTheTeamPropertyAndStays) {
  Object(kItem);
  WriteU8(kObject + 128, 88);
  answers[&slots::GetGameTypeIndex] = 2;
  network_game = 1;
  multiplayer = 1;
  answers[&slots::FindNetPlayerStateForCurrentPlayer] = kNetState;
  Answer(slots::FindNetPlayerStateForCurrentPlayer, kNetState);
  Answer(slots::NetObjectIsLocal, 1);
  Answer(slots::PropertyBytesEqual, 1);
  // The property's read routine is any declared one, doubled.
  WriteU32(kNetState + 2116, kNetState + 0x1000);
  WriteU32(kNetState + 0x1000 + 24, slots::NetSessionActiveGet.guest_address());
  // The extra 0x300 shows that only the low byte counts: the setter is handed 3, not 0x303.
  Double(slots::NetSessionActiveGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x302; });
  InstallFunctionTable();
  auto& set = Double(slots::PropertySetUInt8);
  EXPECT_EQ(Give(), 0u);
  ASSERT_EQ(set.count(), 1u);
  EXPECT_EQ(set.last().r[0], kNetState + 2116);
  EXPECT_EQ(set.last().r[1], 3u);
  // The result 0 goes with leaving the object alone: it is neither removed nor announced by a
  // sound.
  EXPECT_EQ(remove->count() + play_sound->count(), 0u);
}

TEST_F(PickupBench, WalkOverGatesByKindAndFlags) {
  struct Case {
    uint8_t kind;
    uint32_t flags8;
    bool taken;
  };
  // Ammunition is taken by default and refused by either 0x00100000 or 0x00080000. Kinds 17 and 30
  // are the reverse: they need 0x00040000. The last row sets 0x00040000 and 0x00080000 together,
  // and the refusing bit wins.
  const Case cases[] = {
      {kAmmo, 0, true},         {kAmmo, 0x00100000, false}, {kAmmo, 0x00080000, false},
      {17, 0, false},           {17, 0x00040000, true},     {30, 0, false},
      {30, 0x00040000, true},   {30, 0x000C0000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << " " << std::hex << c.flags8);
    Object(c.kind, c.flags8);
    WriteU32(kObject + 128, 1);
    // Compared with 0 and not 1, since a kind 30 object goes into the inventory and yields 4.
    EXPECT_EQ(Walk() != 0, c.taken);
  }
  // The same plain ammunition was taken in the first row, so this answer alone causes the refusal.
  answers[&slots::CurrentPlayerNetValue] = 0;
  Object(kAmmo);
  EXPECT_EQ(Walk(), 0u);
}

TEST_F(PickupBench, WalkOverNeedTests) {
  // A thrown item is taken only once its timer is negative and it is not live.
  Object(kItem);
  WriteU8(kObject + 128, 28);
  WriteU16(kObject + 130, 5);
  EXPECT_EQ(Walk(), 0u);
  // The timer is a signed halfword: 0xFFFF reads as -1, while the 5 above was still running.
  WriteU16(kObject + 130, 0xFFFF);
  EXPECT_EQ(Walk(), 1u);

  // A held weapon at a full pool: only a new pair is worth taking.
  Object(kItem);
  WriteU8(kObject + 128, 10);
  held.insert(10);
  item_type[10] = 3;
  pool[3] = 50;
  WriteU8(kObject + 129, 0xFF);
  EXPECT_EQ(Walk(), 0u);  // no partner
  WriteU8(kObject + 129, 11);
  // Takes the place of SetUp's fixed answer so that pair_held decides, and records the order in
  // which the two items are asked about.
  auto& pair_query = Double(slots::InventoryHasPairB, [this](PPCContext& c, uint8_t*) { c.r3.u64 = pair_held; });
  EXPECT_EQ(Walk(), 1u);
  EXPECT_EQ(pair_query.last().r[0], 10u);
  EXPECT_EQ(pair_query.last().r[1], 11u);
  // With the pair already held and the pool at 50, the object has nothing left to add.
  pair_held = 1;
  Object(kItem, 0x10000000);
  WriteU8(kObject + 128, 10);
  WriteU8(kObject + 129, 11);
  EXPECT_EQ(Walk(), 0u);
  EXPECT_EQ(pair_query.last().r[0], 11u);  // the second of a pair asks partner first

  // Ammunition at its cap: only for the type's missing item.
  Object(kAmmo);
  WriteU32(kObject + 128, 9);
  pool[9] = 50;
  EXPECT_EQ(Walk(), 1u);
  // Item 27 is what type 9 could still bring; once it is held, a full pool refuses the object.
  held.insert(27);
  EXPECT_EQ(Walk(), 0u);

  // A destroyed box counts while its damage account truncates to -4..-1.
  const std::pair<float, bool> damage[] = {{-1.0f, true}, {-4.9f, true}, {-5.0f, false}, {0.5f, false}};
  for (const auto& [d, taken] : damage) {
    SCOPED_TRACE(d);
    Object(kBox);
    // Bit 0x80 of this byte marks the box as destroyed.
    WriteU8(kObject + 2, 0x80);
    WriteF32(kObject + 112, d);
    WriteU16(kObject + 126 + 4, 2);
    EXPECT_EQ(Walk() != 0, taken);
  }

  // Armour equal to the player's is refused.
  Object(kArmour);
  WriteF32(kObject + 132, 30.0f);
  WriteF32(kPlayer + 488, 30.0f);
  EXPECT_EQ(Walk(), 0u);
  // The object's 30 is now more than the player's 29, so it is worth taking.
  WriteF32(kPlayer + 488, 29.0f);
  EXPECT_EQ(Walk(), 1u);
}

TEST_F(PickupBench, WalkOverReachAndLineOfSight) {
  struct Case {
    float x, y, z;
    int32_t stance;
    double pitch;
    bool taken;
  };
  // The ground test uses x² + z²: 2² is 4 and just fits, while 4 + 0.5² is 4.25 and fails. A
  // height of -1.5 is below the first window's -1. Stance 60 selects the far window, where 3² is 9
  // and -2 is its lower edge, so both limits are included. A pitch of -1.0 is below the limit of
  // -0.5, but refuses only with the negative stance.
  const Case cases[] = {
      {2.0f, 0.0f, 0.0f, 0, 0, true},     // on the edge of the first window
      {2.0f, 0.1f, 0.5f, 0, 0, false},    // just past it
      {0.0f, 2.0f, 0.0f, 0, 0, true},     {0.0f, -1.5f, 0.0f, 0, 0, false},
      {3.0f, -2.0f, 0.0f, 60, 0, true},   // second window
      {1.0f, 0.0f, 0.0f, -1, -1.0, false},  // looking down with a negative stance
      {1.0f, 0.0f, 0.0f, 0, -1.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.stance);
    Object(kAmmo);
    WriteU32(kObject + 128, 1);
    WriteF32(kObject + 88, c.x);
    WriteF32(kObject + 92, c.y);
    WriteF32(kObject + 96, c.z);
    WriteU32(kPlayer + 4888, static_cast<uint32_t>(c.stance));
    pitch = c.pitch;
    EXPECT_EQ(Walk() != 0, c.taken);
  }
  // Stance and pitch go back to values that allow a take, so that the refusals below come from the
  // line test alone.
  WriteU32(kPlayer + 4888, 0);
  pitch = 0;
  Object(kAmmo);
  WriteU32(kObject + 128, 1);
  line_clear = 0;
  EXPECT_EQ(Walk(), 0u);
  EXPECT_EQ(line_mask, 2u);
  line_clear = 1;
  line_word = 0x778;  // the line ends on another triangle than the thing's
  EXPECT_EQ(Walk(), 0u);
  Object(kAmmo);
  WriteU32(kObject + 128, 1);
  // line_word is still 0x778, which refused the previous walk, so this take shows that the bit
  // skips the test.
  WriteU32(kObject + 12, 0x1000);  // no line test at all
  EXPECT_EQ(Walk(), 1u);
}

// On the program's values either stance takes a thing within 50 on the
// ground and 100 above or below, the line to it tested from 20 up.
TEST_F(PickupBench, OnTheProgramsValuesEitherStanceTakesWithinFiftyAndAHundredUpOrDown) {
  // Replaces the small reach values written by SetUp, so it has to run after them.
  ApplyBuiltInBlock(base());
  std::vector<std::pair<double, double>> heights;
  // Replaces the bench's line double in order to keep the two heights, passed in f5 and f6, for
  // each call.
  Double(slots::CollisionLineTest, [this, &heights](PPCContext& c, uint8_t*) {
    heights.emplace_back(c.f5.f64, c.f6.f64);
    WriteU32(c.r3.u32, line_word);
    c.r3.u64 = 1;
  });
  struct Case {
    float x, y, z;
    bool taken;
  };
  // The limits themselves are included: 30² + 40² is 2500, exactly 50², while 50.5² is 2550.25 and
  // too far. Heights of 100 and -100 fit, and half a unit more does not.
  const Case cases[] = {{50, 0, 0, true},      {30, 0, 40, true},   {50.5f, 0, 0, false}, {0, 100, 0, true},
                        {0, 100.5f, 0, false}, {0, -100, 0, true}, {0, -100.5f, 0, false}};
  // Stances 59 and 60 lie on both sides of the change to the second window, so the same results
  // show that both windows hold the same limits.
  for (int32_t stance : {0, 59, 60}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z << " stance " << stance);
      Object(kAmmo);
      WriteU32(kObject + 128, 1);
      WriteF32(kObject + 88, c.x);
      WriteF32(kObject + 92, c.y);
      WriteF32(kObject + 96, c.z);
      WriteU32(kPlayer + 4888, static_cast<uint32_t>(stance));
      heights.clear();
      EXPECT_EQ(Walk() != 0, c.taken);
      if (c.taken) {
        // A take makes exactly one line test; for refused cases the number of tests is left open.
        EXPECT_EQ(heights, (std::vector<std::pair<double, double>>{{20, 20}}));
      }
    }
  }
}

// On a player's copy the pitch limit reads 0: no pitch refuses a take (at 0
// a player looking down at a thing could not take it).
TEST_F(PickupBench, WithoutThePitchLimitThingsAreTakenAtAnyPitch) {
  UnplacedNotes notes;
  WriteF32(kUnplacedBase + 0xFC00, 0.0f);
  Object(kAmmo);
  WriteU32(kObject + 128, 1);
  WriteF32(kObject + 88, 1.0f);
  // This stance and pitch are refused in the reach test, where the limit is -0.5.
  WriteU32(kPlayer + 4888, static_cast<uint32_t>(-1));
  pitch = -1.0;
  EXPECT_EQ(Walk(), 1u);
  EXPECT_EQ(notes.About("kPickupPitchLimit"), "kPickupPitchLimit reads 0: the player takes things at any pitch");
}

TEST_F(PickupBench, WalkOverTellsThePeersWhichObjectWasTaken) {
  network_game = 1;
  // Columns are the word at 56, the word at 60 and the expected event arguments. An id of 7 is
  // sent with 0 even though a drop number is present; without an id the drop number 9 goes out
  // with 1; with -1 in both nothing is sent.
  const std::tuple<int32_t, int32_t, std::vector<uint32_t>> cases[] = {
      {7, 9, {7, 0}}, {-1, 9, {9, 1}}, {-1, -1, {}}};
  for (const auto& [id, drop, sent] : cases) {
    SCOPED_TRACE(id);
    Object(kAmmo);
    WriteU32(kObject + 128, 1);
    WriteU32(position + 56, static_cast<uint32_t>(id));
    WriteU32(position + 60, static_cast<uint32_t>(drop));
    // Earlier cases have already filled the recorder, so only calls from this index on belong to
    // the current one.
    const size_t from = net_send->count();
    EXPECT_EQ(Walk(), 1u);
    std::vector<uint32_t> got;
    for (size_t i = from; i < net_send->count(); ++i) {
      got.push_back(uint32_t(net_send->calls[i].r[0]));
      got.push_back(uint32_t(net_send->calls[i].r[1]));
    }
    EXPECT_EQ(got, sent);
  }
}

TEST_F(PickupBench, UsePickupTogglesSwitchesAndTakesUseOnlyObjects) {
  Object(kSwitch);
  // A switch changes state but is not taken, hence the result 0.
  EXPECT_EQ(Call(slots::ObjectCollectStep, {position}).u32(), 0u);
  EXPECT_EQ(ReadU32(kStateAWord), 1u);
  EXPECT_EQ(Sounds(), (std::vector<uint32_t>{186}));
  EXPECT_EQ(ReadU32(kObject + 100) & 0x4000, 0x4000u);
  ASSERT_EQ(linked->count(), 1u);
  EXPECT_EQ(linked->last().r[0], position);
  Call(slots::ObjectCollectStep, {position});
  EXPECT_EQ(ReadU32(kStateAWord), 0u);  // a running state stops

  Object(kAmmo, 0x00080000);
  WriteU32(kObject + 128, 1);
  EXPECT_EQ(Walk(), 0u);  // never by walking over it
  EXPECT_EQ(Call(slots::ObjectCollectStep, {position}).u32(), 1u);
  EXPECT_EQ(give_ammo->count(), 1u);
}

class DoorUseBench : public PickupBench {
 protected:
  // Placed beyond PickupBench's last block, with 0x1000 for each.
  static constexpr uint32_t kDoor = kFixture + 0x70000;
  static constexpr uint32_t kBlocker = kFixture + 0x71000;
  static constexpr uint32_t kLink = kFixture + 0x72000;
  // The cleared door is shut, needs no key and has no blocker links, so a plain use opens it;
  // tests add whatever should hold it. PickupBench's set-up runs first because the doubles and the
  // player come from there.
  void SetUp() override {
    PickupBench::SetUp();
    door = PutPosition(base(), 5, {kThingDoor, 0, 0, 0, 0, {}, 0});
    for (uint32_t k = 0; k < 256; k += 4) WriteU32(kDoor + k, 0);
    PutObject(base(), kDoor, {1, door, 0, 0, 0, 0});
  }
  void Use() { Call(slots::DoorUseStep, {door}); }
  uint32_t door = 0;
};

TEST_F(DoorUseBench, KeysAndOneSidedLocks) {
  struct Case {
    uint32_t mask, exclusion, keys, front;
    bool opens;
  };
  // With a mask of 0 the door opens whatever the other bits say. Otherwise a matching key opens it
  // from the side tested; without one, 0x10000000 lets side 1 through and 0x08000000 lets side 0
  // through. With both bits set, side 1 is refused again.
  const Case cases[] = {
      {0, 0, 0, 0, true},          {0, 0, 0, 1, true},          {4, 0, 1, 0, true},
      {4, 0, 0, 1, false},         {4, 0x10000000, 0, 1, true},  {4, 0x10000000, 0, 0, false},
      {4, 0x08000000, 0, 0, true}, {4, 0x08000000, 0, 1, false}, {4, 0x18000000, 0, 1, false},
      {0, 0x18000000, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mask << " " << std::hex << c.exclusion << " " << c.front);
    WriteU32(kDoor + 156, c.mask);
    WriteU32(kDoor + 12, c.exclusion | 0x04);  // no message in this table
    answers[&slots::InventoryLeafA] = c.keys;
    answers[&slots::DoorSideOfPoint] = c.front;
    const size_t before = toggle->count();
    Use();
    EXPECT_EQ(toggle->count() - before, c.opens ? 1u : 0u);
    // Each opened door gets one toggle and one pair step, and a refused door gets neither.
    EXPECT_EQ(pair->count(), toggle->count());
  }
  EXPECT_EQ(toggle->last().r[0], door);
  EXPECT_EQ(pair->last().r[0], kBodyPosition);
  EXPECT_EQ(pair->last().r[1], kDoor);
}

// A refused door at the lowest difficulty marks the loose key nearest the
// world list's head that opens it; keys held, worn or of other locks do not.
TEST_F(DoorUseBench, ALockedDoorMarksTheLooseKeyThatOpensIt) {
  // Runs the real hint routine in place of the bench's recorder, so its walk over the world list
  // can be observed.
  Double(slots::MarkKeyHint, [](PPCContext& c, uint8_t* b) { slots::MarkKeyHint.CallOriginal(c, b); });
  auto& marked = Double(slots::SetViewEffectWord);
  WriteU32(kDoor + 156, 4);
  answers[&slots::DoorSideOfPoint] = 0;
  answers[&slots::CurrentDifficulty] = 0;
  struct Thing {
    uint8_t type, kind;
    uint32_t keys, parent;
  };
  // Head first.
  const Thing things[] = {{kThingObject, 4, 0x4, 0},  {kThingObject, 4, 0x1, 0}, {kThingObject, 4, 0x6, 0x1},
                          {kThingObject, 5, 0x4, 0},  {kThingDoor, 4, 0x4, 0},   {kThingObject, 4, 0xC, 0}};
  uint32_t previous = 0;
  std::vector<uint32_t> positions;
  for (size_t n = 0; n < std::size(things); ++n) {
    const uint32_t object = kFixture + 0x74000 + 0x200 * static_cast<uint32_t>(n);
    const uint32_t at = PutPosition(base(), 10 + static_cast<int32_t>(n), {things[n].type});
    PutObject(base(), object, {things[n].kind, at});
    WriteU32(object + 128, things[n].keys);
    View<PositionRecord>(base(), at).parent = things[n].parent;
    View<PositionRecord>(base(), at).previous = previous;
    previous = at;
    positions.push_back(at);
  }
  // The walk begins at this tail word and follows the previous links, so row 5 is met before row 0
  // and the later store wins.
  WriteU32(kActiveTailWord, previous);
  Use();
  ASSERT_EQ(marked.count(), 2u);
  EXPECT_EQ(marked.calls[0].r[0], positions[5]);
  EXPECT_EQ(marked.calls[1].r[0], positions[0]);  // stored last: nearest the head
}

TEST_F(DoorUseBench, BlockersHoldTheDoorUntilTheyAreDestroyed) {
  // This bit says the door has blocker links. When it is cleared at the end, the door is free
  // although the link is still in the list.
  WriteU32(kDoor + 100, 0x2000);
  WriteU32(kLink + 4, kDoor);
  WriteU32(kLink + 8, kBlocker);
  WriteU32(kLink + 12, 0);
  // The list starts with a link whose door address does not match, so the walk must pass over it
  // and go on through the word at 12 to reach the real one.
  WriteU32(kLink + 0x20 + 4, kDoor + 0x10);  // another door's link
  WriteU32(kLink + 0x20 + 12, kLink);
  WriteU32(kDoorLinkListB, kLink + 0x20);
  WriteU32(kBlocker + 16, position);
  // An intact blocker holds the door, and so does one with bit 0x80 whose damage is -2. At -5 or 3
  // the damage is outside the holding range and the door is free.
  const std::tuple<uint8_t, float, uint32_t> cases[] = {
      {0, 0.0f, 0}, {0x80, -2.0f, 0}, {0x80, -5.0f, 1}, {0x80, 3.0f, 1}};
  for (const auto& [flags, damage, free] : cases) {
    SCOPED_TRACE(damage);
    WriteU8(kBlocker + 2, flags);
    WriteF32(kBlocker + 112, damage);
    EXPECT_EQ(Call(slots::DoorLinkCondition, {kDoor}).u32(), free);
  }
  WriteU32(kBlocker + 16, 0);  // a blocker out of play blocks nothing
  // The 0x80 flag is left from the last case, so -2 would hold the door if the blocker were in
  // play.
  WriteF32(kBlocker + 112, -2.0f);
  EXPECT_EQ(Call(slots::DoorLinkCondition, {kDoor}).u32(), 1u);
  WriteU32(kBlocker + 16, position);
  Use();
  EXPECT_EQ(toggle->count(), 0u);
  WriteU32(kDoor + 100, 0);  // no blocker links at all
  EXPECT_EQ(Call(slots::DoorLinkCondition, {kDoor}).u32(), 1u);
}

TEST_F(DoorUseBench, RefusedUseOfAClosedDoorSaysItIsLocked) {
  WriteU32(kDoor + 156, 4);
  answers[&slots::DoorSideOfPoint] = 0;
  answers[&slots::CurrentDifficulty] = 0;
  Use();
  EXPECT_EQ(lines, (std::vector<std::vector<uint32_t>>{{0xA440}}));
  // Besides showing the line, a refusal leaves marks on the door: 0x4000 here and 0x08 in the word
  // at 12.
  EXPECT_EQ(ReadU32(kDoor + 100), 0x4000u);
  EXPECT_EQ(ReadU32(kDoor + 12), 0x08u);
  EXPECT_EQ(ReadU8(kDoor + 188), 0u);
  ASSERT_EQ(hint->count(), 1u);
  // The hint routine receives the door's lock mask, which selects the keys that fit.
  EXPECT_EQ(hint->last().r[0], 4u);

  // The keyed list's text for this door replaces the fixed one.
  constexpr uint32_t kEntry = kFixture + 0x73000;
  WriteU32(kEntry + 28, 0xA455);
  Answer(slots::FindPlayerEntryByKey, kEntry);
  // Any key hint belongs to difficulty 0, so the hint count must stay at 1 from here on.
  answers[&slots::CurrentDifficulty] = 1;
  Use();
  EXPECT_EQ(lines.back(), (std::vector<uint32_t>{0xA455}));
  EXPECT_EQ(hint->count(), 1u);

  // A moving or open door is refused in silence.
  WriteU8(kDoor + 188, 1);
  Use();
  WriteU8(kDoor + 188, 0);
  WriteF32(kDoor + 180, 0.5f);
  // Cleared so that the last check can show that a silent refusal does not set 0x4000 either.
  WriteU32(kDoor + 100, 0);
  Use();
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_EQ(ReadU32(kDoor + 100), 0u);
}

// On a player's copy the nearly-closed amount reads 0: a shut door still
// says it is locked, one open a little is refused in silence.
TEST_F(DoorUseBench, WithoutTheNearlyClosedAmountOnlyAShutDoorSaysItIsLocked) {
  UnplacedNotes notes;
  WriteF32(kUnplacedBase + 0xFC20, 0.0f);
  WriteU32(kDoor + 156, 4);
  answers[&slots::DoorSideOfPoint] = 0;
  Use();
  EXPECT_EQ(lines.size(), 1u);
  // Removes the marks of the first refusal, so that the second use differs only in how far the
  // door is open.
  WriteU32(kDoor + 100, 0);
  WriteU32(kDoor + 12, 0);
  // With the bench's usual 0.1 this amount would still count as closed and the line would be
  // shown.
  WriteF32(kDoor + 180, 0.01f);
  Use();
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(notes.About("kPickupDoorNearlyClosed"), "kPickupDoorNearlyClosed reads 0: only a shut door says it is locked");
}

}  // namespace
}  // namespace tb::test
