// The pick-up message routines run together: the shown line, the object line,
// the ammunition line and its unit word, with only the text bank and the
// game's counts standing in.
#include <vector>

#include "players/present_players.h"
#include "players/item_tables.h"
#include "render_text/text_bank.h"
#include "player_control/inventory.h"
#include "player_control/player_control.h"
#include "player_control/kill_notices.h"
#include "player_control/player_hud.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
#include "support/world_bench.h"

namespace tb::test {
namespace {

// Text id i reads as the one character i; the image's fixed texts are single
// letters: 'B' base, 'Z' closing of an object line, 'C' and 'E' of an
// ammunition line.
class PickupMessageChain : public WorldBench {
 protected:
  static constexpr uint32_t kTexts = kFixture + 0x180000;
  static constexpr uint32_t kLongText = kFixture + 0x190000;
  static constexpr uint32_t kBuffer = kFixture + 0x1A0000;

  void SetUp() override {
    WorldBench::SetUp();
    Letter(kUnplacedBase + 0x10010, 'B');
    Letter(kUnplacedBase + 0x10030, 'Z');
    Letter(0x82003E64, 'C');
    Letter(0x82004588, 'E');
    Double(slots::TextById, [this](PPCContext& c, uint8_t*) {
      const uint32_t id = c.r3.u32 & 0xFFFF;
      if (id == long_id) {
        c.r3.u64 = kLongText;
        return;
      }
      const uint32_t at = kTexts + 4 * (id & 0xFFF);
      Letter(at, static_cast<uint16_t>(id));
      c.r3.u64 = at;
    });
    Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players; });
    Double(slots::GameSetupValueIsThreeOrOne, [this](PPCContext& c, uint8_t*) { c.r3.u64 = setup; });
    Double(slots::ItemAmmoType, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 26 ? 5 : 15; });
    shown = &Double(slots::ShowOnScreenMessage, [this](PPCContext& c, uint8_t*) { lines.push_back(Read(c.r3.u32)); });
  }
  void Letter(uint32_t at, uint16_t c) {
    WriteU16(at, c);
    WriteU16(at + 2, 0);
  }
  std::vector<uint32_t> Read(uint32_t buffer) const {
    std::vector<uint32_t> v;
    for (uint32_t n = 0; n < 200 && ReadU16(buffer + 2 * n) != 0; ++n) v.push_back(ReadU16(buffer + 2 * n));
    return v;
  }
  std::vector<uint32_t> Shown(uint32_t code) {
    lines.clear();
    Call(slots::ShowObjectMessage, {code});
    EXPECT_EQ(lines.size(), 1u);
    return lines.empty() ? std::vector<uint32_t>{} : lines.back();
  }

  uint32_t players = 1, setup = 0, long_id = 0;
  CallRecorder* shown = nullptr;
  std::vector<std::vector<uint32_t>> lines;
};

TEST_F(PickupMessageChain, ShownObjectLineIsBuiltInTheCallersStackBuffer) {
  using V = std::vector<uint32_t>;
  setup = 1;
  EXPECT_EQ(Shown(8), (V{0xA400, 0xA425}));
  const uint32_t at = shown->last().r[0];
  EXPECT_GE(at, kStackBase);
  EXPECT_LT(at, kStackBase + kStackSize);
  WriteU32(0x83062CE0, 1);
  EXPECT_EQ(Shown(8), (V{'B', 0xA425, 0xA400, 'Z'}));
  // An ammunition item's line is the ammunition line for one unit, started
  // afresh: no second lead-in before it.
  WriteU32(0x83062CE0, 0);
  EXPECT_EQ(Shown(26), (V{0xA400, 0xA402, 0xA409, 'E'}));
  WriteU32(0x83062CE0, 1);
  EXPECT_EQ(Shown(26), (V{0xA409, 0xA400, 'C'}));
  // The buffer holds 100 characters: a longer name is cut to 99.
  WriteU32(0x83062CE0, 0);
  setup = 0;
  for (uint32_t i = 0; i < 150; ++i) WriteU16(kLongText + 2 * i, 'a');
  WriteU16(kLongText + 300, 0);
  long_id = 0xA425;
  const V line = Shown(8);
  EXPECT_EQ(line.size(), 99u);
  EXPECT_EQ(line.front(), 'B');
}

TEST_F(PickupMessageChain, AmmunitionLineCarriesTheUnitWordForTypeAndAmount) {
  using V = std::vector<uint32_t>;
  struct Case {
    uint32_t players, type, amount;
    V line;
  };
  const Case cases[] = {
      {2, 15, 1, {0xA400, 0xA403, 0xA414, 'E'}},
      {2, 15, 2, {0xA400, 0xA401, 0xA414, 0xA412, 'E'}},
      {1, 1, 3, {0xA400, 0xA401, 0xA405, 'E'}},
      {1, 29, 1, {0xA400, 0xA404, 0xA41E, 'E'}},
      {1, 24, 1, {0xA400, 'E'}},
      {3, 15, 1, {0xA414, 'E'}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "players " << k.players << " type " << k.type << " amount " << k.amount);
    players = k.players;
    Letter(kBuffer, 'X');
    Call(slots::FormatAmmoMessage, {kBuffer, 100, k.type, k.amount});
    EXPECT_EQ(Read(kBuffer), k.line);
  }
  // The shown pick-up line takes the same path.
  players = 2;
  lines.clear();
  Call(slots::AmmoPickupMessage, {16, 1});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], (V{0xA400, 0xA403, 0xA415, 'E'}));
}

}  // namespace
}  // namespace tb::test
