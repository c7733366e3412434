// The drawing of the thing list room by room: the first drawn room decides,
// the flag byte chooses the pass, the list order the drawing order, the
// thing's type the drawing routine, and stage 54 its own first pass.
#include <string>
#include <vector>

#include "active_objects/active_objects.h"
#include "active_objects/draw_list_things.h"
#include "characters/characters.h"
#include "characters/character_drawing.h"
#include "game_audio/game_audio.h"
#include "stage_words/stage_words.h"
#include "player_control/player_view.h"
#include "render_models/render_models.h"
#include "stage_objects/object_motion.h"
#include "stage_objects/setup_records.h"
#include "support/world_bench.h"
#include "effects/effect_drawing.h"

namespace tb::test {
namespace {

// One drawing call: the thing, the mode it was given and the routine that drew it. The defaulted
// comparison lets whole lists be compared, order included.
struct Drawn {
  uint32_t thing, mode;
  std::string by;
  bool operator==(const Drawn&) const = default;
};

class DrawListThingsTest : public WorldBench {
 protected:
  static constexpr uint32_t kGround = kFixture + 0x100;

  void SetUp() override {
    WorldBench::SetUp();
    Double(slots::CurrentStage, [this](PPCContext& c, uint8_t*) { c.r3.u64 = stage; });
    // Makes a double that notes its name and first two arguments. With third_zero it also checks
    // that the third argument is 0, which is asked of the placed-object routine only.
    const auto recorder = [this](const char* by, bool third_zero) {
      return [this, by, third_zero](PPCContext& c, uint8_t*) {
        if (third_zero) {
          EXPECT_EQ(c.r5.u32, 0u);
        }
        drawn.push_back({c.r3.u32, c.r4.u32, by});
      };
    };
    Double(slots::DrawCharacterModel, recorder("character", false));
    Double(slots::DrawPlacedObject, recorder("object", true));
    Double(slots::DrawExplosionFlames, recorder("effect A", false));
    Double(slots::DrawSpriteEffect, recorder("effect B", false));
    Double(slots::PlayerBodyDraw, recorder("body", false));
    // Only rooms 4, 5 and 6 are switched on. The tests use 3 and 7 as rooms that the pass does not
    // draw.
    for (int32_t r : {4, 5, 6}) DrawRoom(r);
  }
  void DrawRoom(int32_t r, uint8_t on = 1) { WriteU8(kRoomStateTable + kDrawPassRoomSize * r, on); }
  // The order of the rooms matters, because the first drawn one decides where the thing appears.
  // The flag byte is written after PutPosition has filled the record.
  uint32_t Thing(int32_t index, uint8_t type, uint8_t flags, std::vector<uint8_t> rooms) {
    const uint32_t p = PutPosition(base(), index, {type, kFixture + 0x200, 0, 0, 0, rooms, kGround});
    View<PositionRecord>(base(), p).flags = flags;
    return p;
  }
  // Writes the list with a 0 word after the last thing and points kGatheredEnd at that word, so
  // the terminator and the end pointer agree whichever way the list is walked.
  void List(std::vector<uint32_t> things) {
    for (size_t k = 0; k < things.size(); ++k) WriteU32(kGatheredPositions + 4 * k, things[k]);
    WriteU32(kGatheredPositions + 4 * things.size(), 0);
    WriteU32(kGatheredEnd, kGatheredPositions + 4 * static_cast<uint32_t>(things.size()));
  }
  // Clears the record first, so the result holds the drawings of this one call.
  std::vector<Drawn> Draw(int32_t room, int32_t pass) {
    drawn.clear();
    Call(slots::DrawListThingStep, {static_cast<uint32_t>(room), static_cast<uint32_t>(pass)});
    return drawn;
  }

  uint32_t stage = 3;
  std::vector<Drawn> drawn;
};

TEST_F(DrawListThingsTest, AThingIsDrawnInTheFirstOfItsRoomsThatThePassDraws) {
  // Room 3 is off, so room 5 is the first that counts and draws this thing. The next one also
  // lists 5 but has 4 before it, so it is drawn with room 4 and not a second time with 5.
  const uint32_t a = Thing(1, kThingObject, 0, {3, 5});  // room 3 is not drawn
  const uint32_t b = Thing(2, kThingObject, 0, {4, 5});
  const uint32_t c = Thing(3, kThingObject, 0, {7});
  List({a, b, c});
  EXPECT_EQ(Draw(5, 0), (std::vector<Drawn>{{a, 0, "object"}}));
  EXPECT_EQ(Draw(4, 0), (std::vector<Drawn>{{b, 0, "object"}}));
  // Being the thing's only room does not help: room 7 is off, so the thing is not drawn even when
  // that room is asked for.
  EXPECT_TRUE(Draw(7, 0).empty());
  EXPECT_TRUE(Draw(3, 0).empty());
}

TEST_F(DrawListThingsTest, TheFlagByteChoosesThePassAndTheListOrderTheDrawingOrder) {
  // Bit 0x01 moves a thing from pass 0 to pass 2. Bit 0x20 takes it out of both and has pass 1
  // draw it twice, mode 0 and then mode 1, even with 0x01 set. Bit 0x02 changes nothing here.
  const uint32_t plain = Thing(1, kThingObject, 0, {5});
  const uint32_t choice = Thing(2, kThingObject, 0x01, {5});
  const uint32_t twice = Thing(3, kThingObject, 0x20, {5});
  const uint32_t both = Thing(4, kThingObject, 0x21, {5});
  const uint32_t plain2 = Thing(5, kThingObject, 0x02, {5});
  List({plain, choice, twice, both, plain2});
  // Pass 0 walks the list from its end, so the last thing comes first; pass 1 below keeps the list
  // order.
  EXPECT_EQ(Draw(5, 0), (std::vector<Drawn>{{plain2, 0, "object"}, {plain, 0, "object"}}));
  EXPECT_EQ(Draw(5, 2), (std::vector<Drawn>{{choice, 0, "object"}}));
  EXPECT_EQ(Draw(5, 1), (std::vector<Drawn>{{plain, 1, "object"},
                                             {choice, 1, "object"},
                                             {twice, 0, "object"},
                                             {twice, 1, "object"},
                                             {both, 0, "object"},
                                             {both, 1, "object"},
                                             {plain2, 1, "object"}}));
}

TEST_F(DrawListThingsTest, EachTypeHasItsDrawingRoutine) {
  std::vector<uint32_t> things;
  // The last type, 5, has no routine, so eight things give seven drawings. Pass 1 is used because
  // it keeps the list order, and the results can be matched by index.
  const uint8_t types[] = {kThingCharacter, kThingObject, kThingDoor, kThingModelObject,
                           kThingExplosion, kThingEffect, kThingPlayerBody, 5};
  for (int32_t k = 0; k < 8; ++k) things.push_back(Thing(k + 1, types[k], 0, {6}));
  List(things);
  EXPECT_EQ(Draw(6, 1), (std::vector<Drawn>{{things[0], 1, "character"},
                                             {things[1], 1, "object"},
                                             {things[2], 1, "object"},
                                             {things[3], 1, "object"},
                                             {things[4], 1, "effect A"},
                                             {things[5], 1, "effect B"},
                                             {things[6], 1, "body"}}));
}

TEST_F(DrawListThingsTest, StageFiftyFourDrawsItsFirstPassThingsInPassTwo) {
  const uint32_t plain = Thing(1, kThingObject, 0, {5});
  const uint32_t choice = Thing(2, kThingObject, 0x01, {5});
  List({plain, choice});
  stage = 54;
  EXPECT_TRUE(Draw(5, 0).empty());
  // On stage 54 pass 0 draws nothing and its things come in pass 2, still with mode 0. The thing
  // with bit 0x01, which pass 2 draws on other stages, is left out. Pass 1 still draws both.
  EXPECT_EQ(Draw(5, 2), (std::vector<Drawn>{{plain, 0, "object"}}));
  EXPECT_EQ(Draw(5, 1).size(), 2u);
}

}  // namespace
}  // namespace tb::test
