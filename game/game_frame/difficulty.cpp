// The game-wide settings that follow the difficulty level, copied bit for
// bit from the image's constants on every in-game frame.
#include "game_frame/game_frame.h"
#include "player_control/pad_control.h"
#include "image_constants.h"
#include "stage_objects/setup_records.h"

namespace {

using namespace tb;

// Image constants the table names.
constexpr uint32_t kC68 = 0x82003268;

// One setting: its source per level; where the flag word is set, levels 1
// and 2 take the flagged sources instead.
struct DifficultySetting {
  uint32_t setting;
  uint32_t source[4];
  uint32_t flagged[4];
};

constexpr DifficultySetting kSettings[] = {
    {0x82424BD0, {kImageTwo, kConstAD8, kConstAD8, kConstAD8}, {}},
    {0x82424BD4, {kImageTwo, kConstAD8, kConstAD8, kConstAD8}, {}},
    {0x82424BD8, {kImageHalf, kConst3258, kConstAD8, kConstAD8}, {}},
    {0x82424BDC, {kImageHalf, kConst3258, kConstAD8, kConstAD8}, {}},
    {0x82424BE0, {kImageTwo, kConstAD8, kConstAD8, kConstAD8}, {}},
    {0x82424BE4, {kImageTwo, kImageOneAndHalf, kConstAD8, kConstAD8}, {}},
    {0x82424BBC, {kImageOneAndHalf, kConst3258, kConst325C, kConstAD8}, {kImageOneAndHalf, kConst3254, kConst3258, kConstAD8}},
    {0x82C86D40, {kC68, kConst3258, kConstAD8, kConstAD8}, {}},
    {0x82C86D44, {kImageHalf, kConst3258, kConstAD8, kConstAD8}, {}},
    {0x82C86D48, {kImageTwo, kConstAD8, kConstAD8, kConstAD8}, {}},
    {0x82C86D4C, {kConst325C, kImageHalf, kConstAD8, kConstAD8}, {}},
    {0x82DEDD98, {kConst3264, kConst3258, kConstAD8, kConstAD8}, {}},
};

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ApplyDifficultySettings) {
  int32_t level = static_cast<int32_t>(Load32(base, kDifficulty));
  if (level < 0) {
    level = 0;
    Store32(base, kDifficulty, 0);
  }
  if (level > 3) return;
  const bool flag = Load32(base, kVariantMode) != 0;
  for (const DifficultySetting& s : kSettings) {
    const uint32_t source = flag && s.flagged[0] ? s.flagged[level] : s.source[level];
    Store32(base, s.setting, ImageWord(base, source));
  }
}
