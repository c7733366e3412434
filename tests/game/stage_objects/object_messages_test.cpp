/*
 * Checks the text lines built for an object's item and the unit word appended to an amount, by
 * reading the 16-bit strings back from guest memory. The doubled text bank answers an id with its
 * own four hex digits, so an expected line spells out the ids that were joined. The setup value
 * and the order word together choose the layout of a line. Ammunition items take another path,
 * where the formatter is recorded and writes nothing.
 */
#include <string>

#include "render_text/text_bank.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
#include "support/guest_bench.h"
#include "players/item_tables.h"
#include "player_control/player_hud.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr uint32_t kOrderWord = 0x83062CE0;
constexpr uint32_t kBaseText = kUnplacedBase + 0x10010, kClosingText = kUnplacedBase + 0x10030;
constexpr uint32_t kTexts = 0x3B500000;  // the text bank's texts, 0x40 apart by id
constexpr uint32_t kBuffer = 0x3B510000;

class ObjectMessagesTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PutText(kBaseText, "B:");
    PutText(kClosingText, "!");
    Double(slots::TextById, [this](PPCContext& c, uint8_t*) {
      const uint32_t id = c.r3.u32 & 0xFFFF;
      // Ids count from 0xA400, and each text has room for 32 units. The text is written on every
      // request, so a change to name_with_line_feed works from the next call on.
      const uint32_t at = kTexts + 0x40 * (id - 0xA400);
      PutText(at, id == name_with_line_feed ? Hex(id) + "\n" : Hex(id));
      c.r3.u64 = at;
    });
    Double(slots::GameSetupValueIsThreeOrOne, [this](PPCContext& c, uint8_t*) { c.r3.u64 = setup; });
    Double(slots::ItemAmmoType, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 + 100; });
    ammo_line = &Double(slots::FormatAmmoMessage);
  }
  static std::string Hex(uint32_t id) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (int shift = 12; shift >= 0; shift -= 4) s += digits[(id >> shift) & 0xF];
    return s;
  }
  void PutText(uint32_t at, const std::string& s) {
    // The cast through uint8_t keeps characters above 0x7F from being sign-extended into the
    // 16-bit unit.
    for (size_t i = 0; i < s.size(); ++i) WriteU16(at + 2 * static_cast<uint32_t>(i), static_cast<uint8_t>(s[i]));
    WriteU16(at + 2 * static_cast<uint32_t>(s.size()), 0);
  }
  std::string Text(uint32_t at) const {
    std::string s;
    for (uint16_t c; (c = ReadU16(at)) != 0; at += 2) s += static_cast<char>(c);
    return s;
  }
  std::string Line(int32_t code, int32_t size = 100) {
    // Leftover text shows that the line replaces the buffer's content and is not appended to it.
    PutText(kBuffer, "old text");
    Call(slots::FormatObjectMessage, {kBuffer, static_cast<uint32_t>(size), static_cast<uint32_t>(code)});
    return Text(kBuffer);
  }

  uint32_t setup = 0;
  uint32_t name_with_line_feed = 0;
  CallRecorder* ammo_line = nullptr;
};

TEST_F(ObjectMessagesTest, AnItemIsNamedByItsCode) {
  // Codes with no name of their own, such as 0, 89 and -5, fall back to a43b.
  const std::pair<int32_t, const char*> cases[] = {
      {2, "a420"},  {4, "a421"},  {8, "a425"},  {17, "a42e"}, {18, "a431"}, {19, "a432"}, {20, "a436"},
      {21, "a437"}, {22, "a433"}, {23, "a43b"}, {24, "a42f"}, {25, "a430"}, {35, "a434"}, {36, "a435"},
      {81, "a438"}, {83, "a43a"}, {84, "a43b"}, {0, "a43b"},  {89, "a43b"}, {-5, "a43b"},
  };
  for (auto [code, name] : cases) EXPECT_EQ(Line(code), std::string("B:") + name) << code;
  EXPECT_EQ(ammo_line->count(), 0u);
}

TEST_F(ObjectMessagesTest, TheLeadInOpensOrClosesTheLineByTheMessageOrder) {
  setup = 1;
  EXPECT_EQ(Line(8), "a400a425");
  WriteU32(kOrderWord, 1);
  EXPECT_EQ(Line(8), "B:a425a400!");
  // A name ending in a line feed loses it before the closing.
  name_with_line_feed = 0xA425;
  EXPECT_EQ(Line(8), "B:a425a400!");
  EXPECT_EQ(Line(9), "B:a426a400!");
  // The order word is still 1, but without the lead-in nothing follows the name, so its line feed
  // stays.
  setup = 0;
  EXPECT_EQ(Line(8), "B:a425\n");
}

TEST_F(ObjectMessagesTest, AnAmmunitionItemGetsTheAmmunitionLineForOneUnit) {
  for (int32_t code : {3, 26, 29, 33, 47, 61, 86, 88}) {
    SCOPED_TRACE(code);
    Line(code);
    EXPECT_EQ(ammo_line->last().r[0], kBuffer);
    EXPECT_EQ(ammo_line->last().r[1], 100u);
    EXPECT_EQ(ammo_line->last().r[2], static_cast<uint32_t>(code + 100));
    EXPECT_EQ(ammo_line->last().r[3], 1u);
  }
  EXPECT_EQ(ammo_line->count(), 8u);
}

TEST_F(ObjectMessagesTest, ALineLongerThanItsBufferIsCutNotLost) {
  setup = 1;
  WriteU32(kOrderWord, 1);
  // The size counts the closing zero: 8 units hold seven characters, and 1 leaves room for the
  // zero alone.
  EXPECT_EQ(Line(8, 8), "B:a425a");
  EXPECT_EQ(Line(8, 1), "");
  EXPECT_EQ(ReadU16(kBuffer), 0u);
}

TEST_F(ObjectMessagesTest, TheUnitWordFollowsTypeAndAmount) {
  struct Case {
    int32_t type, amount;
    const char* word;
  };
  // Type and amount decide together: one of type 15 gives a403, two give a401. Types 0, 24, 28 and
  // 30 add nothing, so the "x" stays alone.
  const Case cases[] = {{1, 1, "a401"},  {23, 1, "a401"}, {4, 1, "a402"}, {14, 2, "a401"}, {17, 1, "a402"},
                        {21, 1, "a402"}, {15, 1, "a403"}, {15, 2, "a401"}, {16, 1, "a403"}, {22, 1, "a404"},
                        {29, 3, "a401"}, {24, 1, ""},     {28, 1, ""},     {0, 1, ""},     {30, 1, ""}};
  for (const Case& k : cases) {
    PutText(kBuffer, "x");
    Call(slots::AppendAmmoUnitText, {kBuffer, 100, static_cast<uint32_t>(k.type), static_cast<uint32_t>(k.amount)});
    EXPECT_EQ(Text(kBuffer), std::string("x") + k.word) << k.type << " " << k.amount;
  }
}

}  // namespace
