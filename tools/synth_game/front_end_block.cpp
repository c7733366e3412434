// The front end's game data that has no image address and that only a
// player's image holds (the program carries the rest itself): the synthetic
// game's own cast and presentation tables, its image words of the menus and
// the stage grid's picture.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>

#include "front_end_lobby/model_display.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_menus/options_draws.h"
#include "front_end_setup/later_screens.h"
#include "front_end_menus/presentation.h"
#include "front_end_setup/front_end_words.h"
#include "game_input/stick_filter.h"
#include "game_pads/pads.h"
#include "players/pad_layer.h"
#include "player_control/menu_text_draws.h"
#include "player_control/player_control.h"
#include "guest_image.h"
#include "port_block_writer.h"
#include "render_draw/front_end_textures.h"
#include "support/synthetic_stage.h"

namespace tb::synth {
namespace {

// Screen 25 presents two characters (from row 1, as screen 5 starts it),
// then its end leads to the main menu.
constexpr int32_t kPresented[] = {0, 1, -1};

// The rotated layout's turn, in degrees.
constexpr float kPromptTurnDegrees = 90.0f;

// The menu camera's place on the z axis, looking at the menu model.
constexpr float kMenuCameraDistance = -7500.0f;

// The cast table, the player's data: one entry, the default, body 0 with
// head 1 and no prop action, turning to face the camera at its end.
void write_cast(PortBlockWriter& block) {
  const uint32_t cast = kModelDisplaySettings + static_cast<uint32_t>(offsetof(ModelDisplaySettings, cast));
  block.Put32(cast + offsetof(CastEntry, head), 1);
  block.PutF32(cast + offsetof(CastEntry, final_facing), std::numbers::pi_v<float>);
  block.Put32(kModelDisplaySettings + static_cast<uint32_t>(offsetof(ModelDisplaySettings, cast_count)), 1);
}

// The texture list's main name format takes (prefix, entry name); the
// second name's format stays empty, so no entry has a second texture.
constexpr const char* kMainNameFormat = "game:\\%s%s.pkg";
constexpr const char* kPicturePrefix = "picture_";
// The list's name words in its order: the environment pictures (key 9, the
// synthetic stage's, first) follow 18 icons, 22 pictures, 20 large icons, 7
// markers, 19 prompts, 27 portraits and the 50 of the name table.
constexpr uint32_t kStagePictureName = 163;
constexpr const char* kStagePictureEntry = "stage09";
// Where the block keeps the name's characters: past the name words.
constexpr uint32_t kEntryNameText = draw::kFrontEndEntryNames + 4 * draw::kFrontEndEntryNameCount + 12;
// The aim sprite, which the menus also draw as their pointer: the list's
// second icon, with the icons' prefix.
constexpr uint32_t kAimSpriteName = 1;
constexpr const char* kIconPrefix = "icon_";
constexpr const char* kAimSpriteEntry = "aim";
constexpr uint32_t kAimSpriteNameText = kEntryNameText + 16;
// Its texture, a multiple of 64 wide, fills the entry's 32 x 32 units.
constexpr uint16_t kAimSpriteSize = 64;
// The cell's picture, a multiple of 64 wide: sky over a green field.
constexpr uint16_t kPictureWidth = 64, kPictureHeight = 44, kHorizon = 28;
constexpr uint32_t kSky = 0x6EAAE6FF, kField = 0x3CA03CFF;
// The list's two numbered series take their entry names from the image's
// number formats (series one counts 0 .. 29, series two 1 .. 40, their
// prefixes stay empty); each name has a clear texture of its own.
struct NumberedSeries {
  uint32_t format_word;
  const char* format;
  uint32_t first, count;
};
constexpr NumberedSeries kNumberedSeries[] = {
    {draw::kNumberedSeriesOneFormat, "flame_%02d", 0, draw::kNumberedSeriesOneCount},
    {draw::kNumberedSeriesTwoFormat, "series_%02d", 1, draw::kNumberedSeriesTwoCount},
};
constexpr uint16_t kClearWidth = 64, kClearHeight = 1;

bool write_package(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return false;
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

bool put_block_text(PortBlockWriter& block, uint32_t at, const std::string& text) {
  bool fits = true;
  for (size_t i = 0; i <= text.size(); ++i)
    fits = block.Put8(at + static_cast<uint32_t>(i), i < text.size() ? static_cast<uint8_t>(text[i]) : 0) && fits;
  return fits;
}

// The multiplayer menu and host or join draw their two rows at 115 and 135,
// 20 high; the updates' bands lie on them with their tops 20 down.
constexpr int32_t kNetworkMenuTop = 20;

// The options menu: its list from x 64 (the main menu's), the game's own
// five rows (the information pages, the controls, the options page, the
// cast, back) before the port's list replaces them.
constexpr float kOptionsListX = 64.0f;
constexpr uint32_t kGameOptionsRows[5] = {40277, 40278, 40276, 40295, 40294};
// The controls screen's rows from y 100, 24 apart; no label of the
// controller picture (the picture's place is a player's data the port has
// not placed).
constexpr float kControlsTop = 100.0f, kControlsStep = 24.0f;
// The options page: option rows 24 apart from a base of 92 (rows from 2 on
// from 140), labels at x 64 and values at 250; the second volume row's top
// at 96 ends the first's band; the sliders 200 wide from x 64; a slider's
// fraction makes a level of the page's bars' 0..32767.
constexpr float kOptionLabelX = 64.0f, kOptionValueColumn = 250.0f, kOptionRowBase = 92.0f, kOptionRowStep = 24.0f;
constexpr float kSecondVolumeRow = 96.0f, kSliderX = 64.0f, kSliderLength = 200.0f, kFractionToLevel = 32767.0f;
// Its records: label and three values (0 none): the two volumes, the
// options 6, 8, 9 and 18 off or on, the three-way option 11.
constexpr uint32_t kOptionRecords[7][4] = {{40286, 0, 0, 0},         {40287, 0, 0, 0},
                                           {40288, 40052, 40051, 0}, {40289, 40052, 40051, 0},
                                           {40290, 40052, 40051, 0}, {40291, 40052, 40051, 0},
                                           {40292, 40293, 39956, 40297}};

void write_option_screens(GuestImage& image) {
  image.Put32(kMultiplayerMenuTop, static_cast<uint32_t>(kNetworkMenuTop));
  image.Put32(kHostJoinMenuTop, static_cast<uint32_t>(kNetworkMenuTop));
  image.PutF32(kOptionsMenuX, kOptionsListX);
  for (uint32_t i = 0; i < 5; ++i) image.Put32(options::kOptionsMenuItems + 4 * i, kGameOptionsRows[i]);
  image.PutF32(kControlsMenuTop, kControlsTop);
  image.PutF32(kControlsRowHeight, kControlsStep);
  image.Put32(kControlLabelCount, 0);
  image.PutF32(fe::kOptionsLabelX, kOptionLabelX);
  image.PutF32(kOptionValueX, kOptionValueColumn);
  image.PutF32(kOptionRowsTop, kOptionRowBase);
  image.PutF32(kOptionRowHeight, kOptionRowStep);
  image.PutF32(kOptionRow0Bottom, kSecondVolumeRow);
  image.PutF32(kSliderLeft, kSliderX);
  image.PutF32(kSliderWidth, kSliderLength);
  image.PutF32(kVolumeScale, kFractionToLevel);
  for (uint32_t r = 0; r < 7; ++r)
    for (uint32_t k = 0; k < 4; ++k) image.Put32(options::kOptionsTexts + 16 * r + 4 * k, kOptionRecords[r][k]);
}

}  // namespace

void WriteFrontEndBlock(PortBlockWriter& block) {
  write_cast(block);
}

// The menus' image words: the presentation's table, the main menu's number
// x, first row y and row height, the prompts' regions, and the multiplayer
// and options screens' layouts.
void WriteFrontEndImage(GuestImage& image) {
  for (uint32_t i = 0; i < std::size(kPresented); ++i)
    image.Put32(kShowcaseSequence + sizeof(PresentationEntry) * i, static_cast<uint32_t>(kPresented[i]));
  image.Put32(kMenuListX, 64);
  image.Put32(kMenuListY, 150);
  image.Put32(kMenuLineHeight, 30);
  // The prompts' column along the right edge: the first prompt's band, the
  // second's, then the back prompt's below it.
  for (const auto& [at, value] : tb::test::SyntheticPromptRegionFloats()) image.PutF32(at, value);
  // The prompts are laid out a quarter turn round (their y negated, their
  // bars upright): the turn brings them into that column.
  image.PutF32(kRotatedTextAngle, kPromptTurnDegrees);
  // The menu camera stands this far in front of the menu model (at 0 it
  // stands in the model and looks nowhere).
  image.PutF32(kMenuCameraZ, kMenuCameraDistance);
  for (const auto& [at, value] : tb::test::SyntheticPadFloats()) image.PutF32(at, value);
  // The menu stick's cursor (a full tilt is 80 in the game's axes, past the
  // dead zone of 20): rescaled to reach 80 at the rim, squared over it, and
  // some 6 menu units a tick at full tilt, so the pointer crosses the menu
  // in a little over a second.
  image.Put32(kStickOuterRadius, 80);
  image.PutF32(kReversal, 1.0f / 80.0f);
  image.PutF32(kCursorSpeed, 0.075f);
  image.PutF32(kCursorSpeedY, 1.0f);
  image.PutF32(kCursorStepScale, 1.0f);
  // The pointer's half height per unit of the view's height (the image's
  // 1/15, which the player's control also decays knock-back by): 16 of the
  // front end's 240, as its half width is 0.05 of 320.
  image.PutF32(kImpulseDecay, 1.0f / 15.0f);
  // The difficulty screen's pointer x, beside its row numbers (at x 130),
  // as the main menu's is beside its list: at 0 it stands half off the
  // window's left edge.
  image.PutF32(kDifficultyHighlightX, 106.0f);
  write_option_screens(image);
}

namespace {

// A ring with a dot in its middle, white inside a dark rim, on nothing: it
// is drawn centred on the point it marks.
std::vector<uint32_t> aim_sprite() {
  constexpr uint32_t kClear = 0x00000000, kWhite = 0xFFFFFFFF, kRim = 0x202020FF;
  std::vector<uint32_t> texels(size_t{kAimSpriteSize} * kAimSpriteSize, kClear);
  const float middle = (kAimSpriteSize - 1) / 2.0f;
  for (uint32_t y = 0; y < kAimSpriteSize; ++y)
    for (uint32_t x = 0; x < kAimSpriteSize; ++x) {
      const float dx = float(x) - middle, dy = float(y) - middle, d = std::sqrt(dx * dx + dy * dy);
      uint32_t& t = texels[size_t{y} * kAimSpriteSize + x];
      if ((d >= 20.0f && d < 24.0f) || d < 5.0f) t = kWhite;
      else if ((d >= 17.0f && d < 20.0f) || (d >= 24.0f && d < 27.0f) || d < 8.0f) t = kRim;
    }
  return texels;
}

}  // namespace

bool WriteFrontEndPictures(GuestImage& image, PortBlockWriter& block, const std::filesystem::path& out) {
  image.PutString(draw::kImageMainNameFormat, kMainNameFormat);
  image.PutString(draw::kEnvironmentPicturePrefix, kPicturePrefix);
  if (!put_block_text(block, kEntryNameText, kStagePictureEntry)) return false;
  block.Put32(draw::kFrontEndEntryNames + 4 * kStagePictureName, kEntryNameText);

  image.PutString(draw::kFrontEndPrefixA, kIconPrefix);
  if (!put_block_text(block, kAimSpriteNameText, kAimSpriteEntry)) return false;
  block.Put32(draw::kFrontEndEntryNames + 4 * kAimSpriteName, kAimSpriteNameText);

  std::vector<uint32_t> texels(size_t{kPictureWidth} * kPictureHeight);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = i / kPictureWidth < kHorizon ? kSky : kField;
  if (!write_package(out / (std::string(kPicturePrefix) + kStagePictureEntry + ".pkg"),
                     test::TexturePackage(PackageNames(), kPictureWidth, kPictureHeight, texels)))
    return false;

  const auto clear = test::TexturePackage(PackageNames(), kClearWidth, kClearHeight,
                                          std::vector<uint32_t>(size_t{kClearWidth} * kClearHeight, 0));
  for (const NumberedSeries& series : kNumberedSeries) {
    image.PutString(series.format_word, series.format);
    for (uint32_t n = series.first; n < series.first + series.count; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, series.format, n);
      if (!write_package(out / (std::string(name) + ".pkg"), clear)) return false;
    }
  }
  return write_package(out / (std::string(kIconPrefix) + kAimSpriteEntry + ".pkg"),
                       test::TexturePackage(PackageNames(), kAimSpriteSize, kAimSpriteSize, aim_sprite()));
}

}  // namespace tb::synth
