// The game-wide settings that follow the difficulty level, copied bit for
// bit from the image's constants on every in-game frame.
#include "game_frame/game_frame.h"

namespace {

using namespace tb;

// Image constants the table names.
constexpr uint32_t kHalf = 0x82000A84;
constexpr uint32_t kOne = 0x82000AD8;
constexpr uint32_t kTwo = 0x82000BF4;
constexpr uint32_t kC54 = 0x82003254;
constexpr uint32_t kC58 = 0x82003258;
constexpr uint32_t kC5C = 0x8200325C;
constexpr uint32_t kC60 = 0x82003260;
constexpr uint32_t kC64 = 0x82003264;
constexpr uint32_t kC68 = 0x82003268;

// One setting: its source per level; where the flag word is set, levels 1
// and 2 take the flagged sources instead.
struct DifficultySetting {
  uint32_t setting;
  uint32_t source[4];
  uint32_t flagged[4];
};

constexpr DifficultySetting kSettings[] = {
    {0x82424BD0, {kTwo, kOne, kOne, kOne}, {}},
    {0x82424BD4, {kTwo, kOne, kOne, kOne}, {}},
    {0x82424BD8, {kHalf, kC58, kOne, kOne}, {}},
    {0x82424BDC, {kHalf, kC58, kOne, kOne}, {}},
    {0x82424BE0, {kTwo, kOne, kOne, kOne}, {}},
    {0x82424BE4, {kTwo, kC60, kOne, kOne}, {}},
    {0x82424BBC, {kC60, kC58, kC5C, kOne}, {kC60, kC54, kC58, kOne}},
    {0x82C86D40, {kC68, kC58, kOne, kOne}, {}},
    {0x82C86D44, {kHalf, kC58, kOne, kOne}, {}},
    {0x82C86D48, {kTwo, kOne, kOne, kOne}, {}},
    {0x82C86D4C, {kC5C, kHalf, kOne, kOne}, {}},
    {0x82DEDD98, {kC64, kC58, kOne, kOne}, {}},
};

}  // namespace

TB_GUEST_FUNCTION(ApplyDifficultySettings) {
  int32_t level = static_cast<int32_t>(Load32(base, kDifficulty));
  if (level < 0) {
    level = 0;
    Store32(base, kDifficulty, 0);
  }
  if (level > 3) return;
  const bool flag = Load32(base, kDifficultyFlag) != 0;
  for (const DifficultySetting& s : kSettings) {
    const uint32_t source = flag && s.flagged[0] ? s.flagged[level] : s.source[level];
    Store32(base, s.setting, ImageWord(base, source));
  }
}
