// The collision queries over a tile stream that the stage's data places at
// an odd address answer as over the same stream at an aligned one: each
// tile is read as a copy, never bound as a reference.
#include <string>
#include <vector>

#include "game/world_geometry/tile_bench.h"

namespace tb::test {
namespace {

class TileAddressesTest : public TileBench {
 protected:
  // A tile of the stream at `at` as a number from the stream's start, so the
  // answers of two streams compare.
  double Rel(uint32_t tile, uint32_t at) const { return tile == 0 ? -1.0 : static_cast<double>(tile - at); }
  std::vector<double> Answers(uint32_t at) {
    BuildStage(1.0f, at);
    const auto t = [&](int col, int row) { return GridTile(col, row); };
    std::vector<double> out;
    out.push_back(Call(slots::TileRoom, {t(1, 2)}).u32());
    out.push_back(Call(slots::TileFloorHeight, {stage.Address(9)}, {35.0f, 5.0f}).f32());
    out.push_back(Call(slots::TileFloorHeight, {stage.Address(10)}, {3.0f, 400.0f}).f32());
    for (const char c : ReadString(Call(slots::TileDebugLabel, {t(2, 1)}).u32())) out.push_back(c);
    out.push_back(Rel(Call(slots::FindTileById, {ReadU8(t(2, 1) + 2), ReadU16(t(2, 1))}).u32(), at));
    Call(slots::TileCornerPoint, {t(1, 0), 1, kScratch + 0x200});
    out.push_back(ReadF32(kScratch + 0x200));
    out.push_back(ReadF32(kScratch + 0x208));
    Call(slots::TilePlaneCentroid, {t(1, 1), kScratch + 0x300});
    out.push_back(ReadF32(kScratch + 0x300));
    WriteF32(kScratch, 1);
    WriteF32(kScratch + 4, 0);
    WriteF32(kScratch + 8, 5);
    out.push_back(Rel(Call(slots::SnapPointToTiles, {kScratch, kScratch + 4, kScratch + 8}, {3.0f}).u32(), at));
    out.push_back(ReadF32(kScratch));
    const uint32_t word = Word(t(0, 0));
    out.push_back(Walk(word, 5, 5, 25, 25).s32());
    out.push_back(Rel(ReadU32(word), at));
    out.push_back(Search(Word(t(0, 0)), 1, 5, 3).s32());
    out.push_back(LineTest(Word(t(0, 0)), 5, 5, 5, -5, 10, 0, 0, 1, 0).u32());
    out.push_back(ReadF32(kLineHitFraction));
    out.push_back(ReadF32(kHitEdgeA));
    out.push_back(Call(slots::CollisionRoomsInRadius, {Word(t(0, 0)), 0, 0, 0, kScratch + 0x400, kScratch + 0x440, 20},
                       {9, 9, 2})
                      .s32());
    out.push_back(ReadU32(kScratch + 0x440));
    WriteU16(t(0, 0) + 4, 0x1A5F);
    Call(slots::TileColour, {t(0, 0), 0, 0, kScratch + 0x500}, {1, 2});
    out.push_back(ReadU8(kScratch + 0x500));
    return out;
  }
};

TEST_F(TileAddressesTest, QueriesAnswerAlikeOverAStreamAtAnOddAddress) {
  const std::vector<double> aligned = Answers(kStage);
  const std::vector<double> odd = Answers(kStage + 0x10001);
  ASSERT_EQ(odd.size(), aligned.size());
  for (size_t i = 0; i < odd.size(); ++i) EXPECT_EQ(odd[i], aligned[i]) << "answer " << i;
  // The answers are the stage's, not two zeros that agree.
  EXPECT_EQ(aligned[0], 2);
  EXPECT_EQ(aligned[1], 5);
  EXPECT_EQ(aligned[2], 50);
  EXPECT_EQ(aligned[3], 'p');
}

}  // namespace
}  // namespace tb::test
