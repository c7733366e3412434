/*
 * Checks the routines that run when ammunition or an object is picked up: what is given, which
 * line is shown and which sounds play. The bench puts doubles in place of the text bank, the
 * player and pool counts and the giving routines, so inputs come from fixture fields and effects
 * are read back from recorded calls. A shown line is copied out while the show call runs, then
 * compared as a list of text ids. Fields and memory words set in one step of a test stay in force
 * for its later steps.
 */
#include <vector>

#include "game_audio/game_audio.h"
#include "players/present_players.h"
#include "players/item_tables.h"
#include "render_text/text_bank.h"
#include "net_replication/net_replication.h"
#include "player_control/inventory.h"
#include "player_control/player_control.h"
#include "player_control/kill_notices.h"
#include "player_control/player_hud.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
#include "support/world_bench.h"
#include "net_transport/net_objects.h"

namespace tb::test {
namespace {

// Text id i of the bank reads as the one character i, so a built line reads
// back as the ids appended in order. The image's closing and ending texts are
// the characters 'C' and 'E'; the quantity word double appends 'U'.
class PickupMessageBench : public WorldBench {
 protected:
  // An id gets a slot of 4 bytes, its character and a terminator. With the id masked to 12 bits
  // the slots end by kTexts + 0x4000, well short of kLongText.
  static constexpr uint32_t kTexts = kFixture + 0x100000;
  static constexpr uint32_t kLongText = kFixture + 0x110000;
  static constexpr uint32_t kBuffer = kFixture + 0x120000;
  static constexpr uint32_t kBox = kFixture + 0x130000;

  void SetUp() override {
    WorldBench::SetUp();
    WriteU16(0x82003E64, 'C');
    WriteU16(0x82003E66, 0);
    WriteU16(0x82004588, 'E');
    WriteU16(0x8200458A, 0);
    WriteU16(0x82000CDC, 'S');
    WriteF32(0x82424BE4, 0.5f);
    Double(slots::TextById, [this](PPCContext& c, uint8_t*) {
      const uint32_t id = c.r3.u32 & 0xFFFF;
      // A long_id of 0 means that no text is long; without the first check a request for id 0
      // would be sent to kLongText.
      if (long_id != 0 && id == long_id) {
        c.r3.u64 = kLongText;
        return;
      }
      const uint32_t at = kTexts + 4 * (id & 0xFFF);
      WriteU16(at, static_cast<uint16_t>(id));
      WriteU16(at + 2, 0);
      c.r3.u64 = at;
    });
    Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players; });
    Double(slots::GameSetupValueIsThreeOrOne, [this](PPCContext& c, uint8_t*) { c.r3.u64 = setup_three_or_one; });
    // The double ignores type and amount and puts one 'U' over the terminator, so a built line
    // shows where the unit word goes, whatever word would be chosen.
    Double(slots::AppendAmmoUnitText, [this](PPCContext& c, uint8_t*) {
      const uint32_t buffer = c.r3.u32;
      uint32_t n = 0;
      while (ReadU16(buffer + 2 * n) != 0) ++n;
      WriteU16(buffer + 2 * n, 'U');
      WriteU16(buffer + 2 * n + 2, 0);
    });
    // The fields are read at the time of the call, so a test can change pool, cap or item_type
    // between two steps without a new double.
    Double(slots::GetAmmoCount, [this](PPCContext& c, uint8_t*) { c.r3.s64 = pool; });
    Double(slots::AmmoTypeAmount, [this](PPCContext& c, uint8_t*) { c.r3.s64 = cap; });
    Double(slots::ItemAmmoType, [this](PPCContext& c, uint8_t*) { c.r3.s64 = item_type; });
    // These two have no handler. A recorded gift leaves pool as it was, so a test that needs a
    // fuller pool must set it.
    give_ammo = &Double(slots::GivePlayerAmmo);
    give_item = &Double(slots::GiveInventoryItem);
    // The text has to be copied during the call: AmmoPickupMessage builds its line in its own
    // stack buffer, which no longer holds after it returns.
    shown = &Double(slots::ShowOnScreenMessage, [this](PPCContext& c, uint8_t*) { lines.push_back(Read(c.r3.u32)); });
  }

  std::vector<uint32_t> Read(uint32_t buffer) const {
    std::vector<uint32_t> v;
    // The bound of 200 ends the read of a buffer without a terminator, yet lies above the 99
    // characters a line may hold, so a line that is too long still shows as such.
    for (uint32_t n = 0; n < 200 && ReadU16(buffer + 2 * n) != 0; ++n) v.push_back(ReadU16(buffer + 2 * n));
    return v;
  }
  std::vector<uint32_t> Build(const rex::GuestFunctionSlot& slot, int32_t type, int32_t amount) {
    WriteU16(kBuffer, 'X');  // the routines start the line afresh
    // The 100 counts characters, terminator included, so the buffer takes 200 bytes.
    Call(slot, {kBuffer, 100, static_cast<uint64_t>(type), static_cast<uint64_t>(amount)});
    return Read(kBuffer);
  }
  // Takes the recorder's count from before the step as from, so sounds of earlier steps are left
  // out. A pair holds arguments 1 and 5 of the call, counted from 0.
  std::vector<std::pair<uint32_t, uint32_t>> Sounds(size_t from) const {
    std::vector<std::pair<uint32_t, uint32_t>> v;
    for (size_t i = from; i < play_sound->count(); ++i)
      v.emplace_back(static_cast<uint32_t>(play_sound->calls[i].r[1]), static_cast<uint32_t>(play_sound->calls[i].r[5]));
    return v;
  }
  std::vector<uint32_t> Items(size_t from) const {
    std::vector<uint32_t> v;
    for (size_t i = from; i < give_item->count(); ++i) v.push_back(static_cast<uint32_t>(give_item->calls[i].r[0]));
    return v;
  }

  uint32_t players = 1, setup_three_or_one = 0, long_id = 0;
  int32_t pool = 0, cap = 100, item_type = 0;
  CallRecorder* give_ammo = nullptr;
  CallRecorder* give_item = nullptr;
  CallRecorder* shown = nullptr;
  std::vector<std::vector<uint32_t>> lines;
};

TEST_F(PickupMessageBench, PickupStepGivesAmmoMessageSoundAndTheTypesItems) {
  // Nothing at all for an amount of 0, whatever the flags.
  Call(slots::ObjectPickupStep, {7, 0, 1, 1});
  EXPECT_EQ(give_ammo->count() + give_item->count() + shown->count() + play_sound->count(), 0u);

  // Room in the pool: the pool grows by the amount.
  pool = 20;
  Call(slots::ObjectPickupStep, {5, 4, 0, 0});
  ASSERT_EQ(give_ammo->count(), 1u);
  EXPECT_EQ(give_ammo->last().r[0], 5u);
  // The second argument is the new total, 20 in the pool plus 4 picked up, not the amount added.
  EXPECT_EQ(give_ammo->last().r[1], 24u);
  EXPECT_EQ(Items(0), (std::vector<uint32_t>{26}));
  EXPECT_EQ(shown->count() + play_sound->count(), 0u);

  // A full pool of type 7 still shows the line, sounds and gives 29 then 30.
  pool = cap;
  // Three players leave out the lead-in and the unit word, so the line below is the two name ids
  // and the ending.
  players = 3;
  Call(slots::ObjectPickupStep, {7, 4, 1, 1});
  // The pool of 100 has reached the cap of 100, so the count stays at the 1 of the step before.
  EXPECT_EQ(give_ammo->count(), 1u);
  EXPECT_EQ(Items(1), (std::vector<uint32_t>{29, 30}));
  EXPECT_EQ(Sounds(0), (std::vector<std::pair<uint32_t, uint32_t>>{{235, 10123}}));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], (std::vector<uint32_t>{0xA40C, 0xA412, 'E'}));

  // A type without an item gives none.
  Call(slots::ObjectPickupStep, {1, 4, 0, 0});
  // The three are 26 from type 5 and 29 and 30 from type 7.
  EXPECT_EQ(give_item->count(), 3u);
}

// Every ammunition type that brings an item, and types beside them that bring none.
TEST_F(PickupMessageBench, EachAmmunitionTypeGivesItsOwnItems) {
  const struct {
    int32_t type;
    std::vector<uint32_t> items;
  } cases[] = {{5, {26}},  {7, {29, 30}}, {8, {28}},  {9, {27}},  {10, {3}},  {16, {33}}, {20, {47}},
               {21, {48}}, {22, {61}},    {23, {34}}, {29, {88}}, {4, {}},    {6, {}},    {15, {}},
               {17, {}},   {24, {}},      {28, {}},   {30, {}}};
  for (const auto& c : cases) {
    const size_t from = give_item->count();
    Call(slots::ObjectPickupStep, {static_cast<uint64_t>(c.type), 1, 0, 0});
    EXPECT_EQ(Items(from), c.items) << "type " << c.type;
  }
}

// Runs the two counting routines over the same types. They agree in these cases except for type 11
// with two players, where a box gives 1 and a weapon 3.
TEST_F(PickupMessageBench, RoundsOfBoxesAndWeapons) {
  struct Case {
    int32_t type;
    uint32_t players;
    int32_t box, weapon;
  };
  const Case cases[] = {
      {1, 1, 5, 5},   {3, 2, 10, 10}, {13, 1, 1, 1},  {13, 2, 3, 3}, {7, 1, 1, 1},
      {11, 1, 1, 1},  {11, 2, 1, 3},  {12, 2, 5, 5},  {14, 1, 2, 2}, {0, 1, 1, 1},
      {30, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " players " << c.players);
    players = c.players;
    // The whole word is written anew for each case because the item code set further down
    // overwrites its first byte.
    WriteU32(kBox + 128, static_cast<uint32_t>(c.type));
    WriteU32(kBox + 8, 0);
    EXPECT_EQ(Call(slots::ObjectPickupCount, {kBox}).s32(), c.box);
    item_type = c.type;
    // 0xF0 reads as -16. The ItemAmmoType double answers item_type whatever code it gets, so the
    // count still follows the type of the case.
    WriteU8(kBox + 128, 0xF0);  // the item code is a signed byte
    EXPECT_EQ(Call(slots::WeaponAmmoCount, {kBox}).s32(), c.weapon);
  }
  // Item type 30 gave 1 just before; with this bit set in the word at offset 8 the same weapon
  // gives 0.
  WriteU32(kBox + 8, 0x40000000);
  EXPECT_EQ(Call(slots::WeaponAmmoCount, {kBox}).s32(), 0);
}

// The amount can change the first id (type 19: 0xA419 for 1, 0xA41A for 3), change the last (type
// 10) or add 0xA412 (types 4, 25 and 31). Type 2 keeps its single id even for 5.
TEST_F(PickupMessageBench, AmmoNamesByTypeAndAmount) {
  using V = std::vector<uint32_t>;
  struct Case {
    int32_t type, amount;
    V ids;
  };
  const Case cases[] = {
      {19, 1, {0xA419, 0xA418}}, {19, 3, {0xA41A, 0xA418}}, {10, 1, {0xA40F, 0xA410}}, {10, 2, {0xA40F, 0xA411}},
      {2, 5, {0xA405}},          {4, 2, {0xA406, 0xA412}},  {29, 1, {0xA41E}},         {25, 2, {0xA412}},
      {0, 1, {}},                {31, 4, {0xA412}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " amount " << c.amount);
    // AppendAmmoName adds to what the buffer holds, so the line is emptied first or the ids of the
    // case before would stay in front.
    WriteU16(kBuffer, 0);
    Call(slots::AppendAmmoName, {kBuffer, 100, static_cast<uint64_t>(c.type), static_cast<uint64_t>(c.amount)});
    EXPECT_EQ(Read(kBuffer), c.ids);
  }
}

TEST_F(PickupMessageBench, MessageOrderFollowsTheOrderWordAndThePlayers) {
  using V = std::vector<uint32_t>;
  players = 2;
  EXPECT_EQ(Build(slots::FormatAmmoMessage, 4, 2), (V{0xA400, 'U', 0xA406, 0xA412, 'E'}));
  players = 3;  // no lead-in and no quantity word
  EXPECT_EQ(Build(slots::FormatAmmoMessage, 4, 2), (V{0xA406, 0xA412, 'E'}));
  // With this word at 1 the name comes first and the line closes with 'C' instead of 'E'. It stays
  // set for the rest of the test.
  WriteU32(0x83062CE0, 1);
  EXPECT_EQ(Build(slots::FormatAmmoMessage, 4, 1), (V{0xA406, 'C'}));
  // The lead-in 0xA400 returns although players is still 3, and in this order it stands after the
  // name.
  setup_three_or_one = 1;
  EXPECT_EQ(Build(slots::FormatAmmoMessage, 4, 1), (V{0xA406, 0xA400, 'C'}));
}

TEST_F(PickupMessageBench, LongTextIsCutAtTheBufferAndNeverWrittenPast) {
  for (uint32_t i = 0; i < 150; ++i) WriteU16(kLongText + 2 * i, 'a');
  WriteU16(kLongText + 300, 0);
  // 0xA406 is the name id of type 4. With three players nothing precedes it, so the long text
  // starts the line and fills it, leaving no room for 0xA412 or the ending.
  long_id = 0xA406;
  players = 3;
  // The shown line is built in the routine's own stack buffer.
  Call(slots::AmmoPickupMessage, {4, 2});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 99u);
  EXPECT_EQ(lines[0].front(), uint32_t('a'));
  EXPECT_EQ(lines[0].back(), uint32_t('a'));
  // In a caller's buffer: the 100th character is the terminator and the
  // word after the buffer is left alone.
  WriteU16(kBuffer + 200, 0x7777);
  const auto line = Build(slots::FormatAmmoMessage, 4, 2);
  EXPECT_EQ(line.size(), 99u);
  // Character 99, counted from 0, lies at byte 198 and holds the terminator; byte 200 is the first
  // one past the buffer.
  EXPECT_EQ(ReadU16(kBuffer + 198), 0u);
  EXPECT_EQ(ReadU16(kBuffer + 200), 0x7777u);
}

TEST_F(PickupMessageBench, PickupSoundsByAmmoTypeAndItemCode) {
  using S = std::vector<std::pair<uint32_t, uint32_t>>;
  // An empty list means that the type plays nothing, as for 24, 0 and 30.
  const std::pair<int32_t, S> ammo[] = {
      {1, {{234, 10113}}}, {19, {{234, 10113}}}, {29, {{234, 10113}}}, {7, {{235, 10123}}}, {23, {{235, 10123}}},
      {10, {{233, 10127}}}, {24, {}},            {0, {}},              {30, {}},
  };
  for (const auto& [type, sounds] : ammo) {
    SCOPED_TRACE(type);
    const size_t from = play_sound->count();
    Call(slots::AmmoPickupSound, {static_cast<uint64_t>(type)});
    EXPECT_EQ(Sounds(from), sounds);
  }
  const std::pair<int32_t, S> items[] = {
      {3, {{233, 10135}}}, {48, {{235, 10140}}}, {87, {{234, 10144}}}, {22, {{242, 10146}}}, {1, {{232, 10148}}},
  };
  for (const auto& [code, sounds] : items) {
    SCOPED_TRACE(code);
    const size_t from = play_sound->count();
    Call(slots::PlayItemSound, {static_cast<uint64_t>(code)});
    EXPECT_EQ(Sounds(from), sounds);
  }
  // Every call names the effects bank and the source text, with no handle.
  WriteU32(0x83064DE8, 0x1234);
  Call(slots::PlayItemSound, {2});
  EXPECT_EQ(play_sound->last().r[2], 0u);
  EXPECT_EQ(play_sound->last().r[3], 0x1234u);
  EXPECT_EQ(play_sound->last().r[4], 0x82004570u);
}

TEST_F(PickupMessageBench, ObjectMessageShowsTheFormattedLine) {
  auto& format = Double(slots::FormatObjectMessage, [this](PPCContext& c, uint8_t*) {
    WriteU16(c.r3.u32, 'N');
    WriteU16(c.r3.u32 + 2, 0);
  });
  Call(slots::ShowObjectMessage, {17});
  ASSERT_EQ(format.count(), 1u);
  EXPECT_EQ(format.last().r[1], 100u);
  EXPECT_EQ(format.last().r[2], 17u);
  EXPECT_EQ(shown->last().r[0], format.last().r[0]);
  EXPECT_EQ(lines.back(), (std::vector<uint32_t>{'N'}));
}

TEST_F(PickupMessageBench, PropertyBytesCompareTheLowBytesOfTheirReads) {
  constexpr uint32_t kA = kFixture + 0x140000, kB = kA + 0x40, kTable = kA + 0x100;
  WriteU32(kA, kTable);
  WriteU32(kB, kTable);
  // The routine reaches its read through the object: the first word points to a table, and the
  // entry at byte 24 holds the function's address. Both objects share one table.
  WriteU32(kTable + 24, slots::NetObjectIsLocal.guest_address());
  std::vector<uint32_t> order;
  // The values differ as words but share the low byte 0x05, so they count as equal; 6 against
  // 0x105 does not.
  uint32_t a_value = 0x105, b_value = 0x205;
  Double(slots::NetObjectIsLocal, [&](PPCContext& c, uint8_t*) {
    order.push_back(c.r3.u32);
    c.r3.u64 = c.r3.u32 == kA ? a_value : b_value;
  });
  InstallFunctionTable();
  EXPECT_EQ(Call(slots::PropertyBytesEqual, {kA, kB}).u32(), 1u);
  // The second object is read first. This has to be checked before the next call, which adds two
  // more entries to order.
  EXPECT_EQ(order, (std::vector<uint32_t>{kB, kA}));
  b_value = 6;
  EXPECT_EQ(Call(slots::PropertyBytesEqual, {kA, kB}).u32(), 0u);
}

}  // namespace
}  // namespace tb::test
