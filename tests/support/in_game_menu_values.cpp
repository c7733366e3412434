#include "support/in_game_menu_values.h"

#include <bit>
#include <cstring>
#include <numbers>

#include "game_items/items.h"
#include "game_pads/pads.h"
#include "game_menus/in_game_menu.h"
#include "game_menus/menu_page_draws.h"
#include "players/option_bits.h"
#include "game_view/game_view.h"
#include "player_control/player_view.h"
#include "rex/memory.h"
#include "image_constants.h"

namespace tb::test {
namespace {

// The stage set-up starts the view code's level from this image float.
constexpr uint32_t kMenuLevelStart = 0x82003D08;
// The view model's scale over the models' (kConst3760), a game word.
constexpr uint32_t kViewModelScale = 0x827295F4;
// The page's scale on the model's face, a game word.
constexpr uint32_t kMenuPageScale = 0x82424584;
// The depth in front of the eye the model's root comes to (the player's
// start copies it to the root's target).
constexpr uint32_t kViewModelDepth = 0x82003EC0;
// The animation record the view model plays, in the image.
constexpr uint32_t kViewModelAnimation = 0x82C7C0C4;
constexpr uint16_t kViewModelFrames = 21;

constexpr float kModelScale = 0.0449f, kModelDepth = -20.0f;

// The start-up's shader texts: eight pixel shaders, then the vertex
// shader; the entry point and the pixel profile they compile with.
constexpr uint32_t kShaderTexts = 0x824202A0, kNoiseShaderText = 5;
constexpr uint32_t kShaderEntryPoint = 0x82002ED0, kPixelProfile = 0x82002ED8;
constexpr const char* kEntryPointText = "main";
constexpr const char* kPixelProfileText = "ps_3_0";
// The noise's alpha: the texture's, faded by the static's level. The
// colour write mask keeps the rest of the frame's colour.
constexpr const char* kNoiseShader =
    "sampler2D noise : register(s0);\n"
    "float4 level : register(c0);\n"
    "float4 main(float2 uv : TEXCOORD0) : COLOR {\n"
    "  return float4(level.xyz, tex2D(noise, uv).a * level.w);\n"
    "}\n";
// The player's screen in its pixels (the noise rectangle's size).
constexpr uint32_t kScreenWidth = 0x82003728, kScreenHeight = 0x82003DE4;

// The area's layout: header, nodes, their data, the listed-node table, the
// name, and the animation's empty channel table and stream.
constexpr uint32_t kHeaderAt = 0x00, kNodesAt = 0x40, kNodeBytes = 0x18, kRootDataAt = 0x100, kPointDataAt = 0x120,
                   kSwitchDataAt = 0x150, kListAt = 0x160, kNameAt = 0x180, kEmptyAt = 0x1A0, kShaderTextAt = 0x200;
// Node kinds: the root (its state, the model's place), a plain point and a
// switch whose state shows its child.
constexpr uint8_t kRootKind = 1, kPointKind = 5, kSwitchKind = 18;
// The dial hands' points on the face (model units), the page's the last:
// the hands' pivots stacked up from the face.
constexpr float kHandPoints[3][3] = {{0, 0, 0}, {0, 0.5f, 0}, {0, 1.0f, 0}};

}  // namespace

std::vector<std::pair<uint32_t, float>> InGameMenuImageFloats() {
  std::vector<std::pair<uint32_t, float>> floats = {
      // One tick of time a tick, kept as it is on every opening (the factor
      // 1 also leaves the drawing's clip and a walk's probe unwidened); the
      // limit leaves room above it. The aim spread's bands start at the
      // limit, and their spreads are 0.
      {kMenuLevelStart, 1.0f},
      {kConst3254, 1.0f},
      {kConst3C10, 2.0f},
      // The view field the open menu's pages ramp to (at 0 the stage's view
      // closes to nothing and the frame is black). The main page keeps the
      // play's field (kConst3688, 60), where the open menu's picture differs
      // from the closed one's only by what the menu draws; the pages beside
      // it (items, briefing) come 1.284 times nearer and the middle ones
      // (controls, options) 1.5 times, so the tab strip lies where a
      // player's copy draws it on each page (the watch pointer's strips).
      {kMenuPageTargetMain, 60.0f},
      {kMenuPageTargetMid, 42.1f},
      {kMenuPageTargetSide, 48.42f},
      // The view model: a little under a twentieth of its units, at rest 20
      // units in front of the eye. The page's 920 x 660 menu units, at half
      // of that again (the frame's scale below), come to some 20.7 x 14.8
      // there, and at a field of 60 its tabs (125 units apart, their middle
      // 320 below the page's) some 87 pixels apart and 224 below the middle
      // of a 720-pixel-high screen, as a player's copy draws them.
      {kViewModelScale, kModelScale},
      {kViewModelDepth, kModelDepth},
      // How far the root moves to its rest a frame of the arm: the whole
      // way at the arm's last frame (20). Also the frame's depth scale
      // while the page is closed (a thin band), the lower of the
      // crosshair's two distance bands, a look ramp's release rate and a
      // body fade's length: small values all.
      {kConst3724, 0.05f},
      // The menu frame's scale (0 would draw it as a point); also a factor
      // of half in its other readers: the turning gait's speed, the wall
      // slide, a drawn item's rise, a rumble's strength, the clear-point
      // search's step (at 0 it tries one distance only), the upper
      // crosshair band.
      {kConst3264, 0.5f},
      // The page's own scale, which scales the page's place about the eye
      // as well: at 1 the page lies on the model's face.
      {kMenuPageScale, 1.0f},
      // The player's screen, 1280 x 720 pixels: the page's noise rectangle
      // covers it (also the players' pane size their start copies, the
      // shot spread's width and the front end's cursor bound).
      {kScreenWidth, 1280.0f},
      {kScreenHeight, 720.0f},
      // A level's fraction of the volume bars (its 0x8000 fills them), as the
      // pads' float sticks take a raw axis to one.
      {kStickFloatFactor, 1.0f / 32768.0f},
  };
  // The scalar sine and cosine's coefficients, of the powers up to 23, and
  // its turns a radian: the rotations about one axis (the page's tilt onto
  // the model's face among them) are made of them, and at 0 every such
  // rotation flattens what it turns to a line.
  double factorial = 1;
  for (uint32_t power = 0; power < 24; ++power) {
    if (power > 0) factorial *= power;
    const float term = static_cast<float>(((power / 2) % 2 ? -1.0 : 1.0) / factorial);
    const uint32_t lane = (power / 2) % 4, quad = power / 8;
    floats.emplace_back((power % 2 ? kSinCosSineTerms : kSinCosCosineTerms)[quad] + 4 * lane, term);
  }
  floats.emplace_back(kSinCosTurnsPerRadian, static_cast<float>(0.5 / std::numbers::pi));
  return floats;
}

uint32_t WriteInGameMenuModel(uint8_t* base) {
  const uint32_t a = kInGameMenuModelArea;
  rex::FillBytes(base, a, 0, kShaderTextAt);
  const uint32_t header = a + kHeaderAt, list = a + kListAt;
  const auto node = [&](uint32_t i) { return a + kNodesAt + kNodeBytes * i; };
  const uint32_t root = node(0);
  rex::Store32(base, header + 0, root);
  rex::Store32(base, header + 8, list);
  rex::Store16(base, header + 14, static_cast<uint16_t>(kInGameMenuModelParts));
  rex::StoreF32(base, header + 16, 1.0f);
  // The root (part 0), then its children in order: the three points and
  // the switch, which shows nothing (its child is none).
  rex::Store8(base, root + 1, kRootKind);
  rex::Store32(base, root + 4, a + kRootDataAt);
  rex::Store32(base, root + 20, node(1));
  for (uint32_t i = 1; i <= kInGameMenuModelListed; ++i) {
    const uint32_t n = node(i);
    const bool point = i <= 3;
    rex::Store8(base, n + 1, point ? kPointKind : kSwitchKind);
    const uint32_t data = point ? a + kPointDataAt + 16 * (i - 1) : a + kSwitchDataAt;
    rex::Store32(base, n + 4, data);
    rex::Store32(base, n + 8, root);
    if (i < kInGameMenuModelListed) rex::Store32(base, n + 12, node(i + 1));
    if (i > 1) rex::Store32(base, n + 16, node(i - 1));
    if (point)
      for (uint32_t k = 0; k < 3; ++k) rex::StoreF32(base, data + 4 * k, kHandPoints[i - 1][k]);
    rex::Store32(base, list + 4 * (i - 1), n);
  }
  const uint32_t name = a + kNameAt;
  rex::WriteBytes(base, name, kInGameMenuModelName, std::strlen(kInGameMenuModelName) + 1);
  items::ItemTableEntry& entry = items::ItemEntry(base, items::kItemWithOwnName);
  entry.model = header;
  entry.model_file = name;

  rex::FillBytes(base, kViewModelAnimation, 0, 0x20);
  rex::Store16(base, kViewModelAnimation + 4, kViewModelFrames);
  rex::Store32(base, kViewModelAnimation + 8, a + kEmptyAt);
  rex::Store32(base, kViewModelAnimation + 16, a + kEmptyAt);
  return header;
}

void WriteInGameMenuShaderText(uint8_t* base) {
  const auto put = [base](uint32_t at, const char* text) { rex::WriteBytes(base, at, text, std::strlen(text) + 1); };
  const uint32_t text = kInGameMenuModelArea + kShaderTextAt;
  put(text, kNoiseShader);
  rex::Store32(base, kShaderTexts + 4 * kNoiseShaderText, text);
  put(kShaderEntryPoint, kEntryPointText);
  put(kPixelProfile, kPixelProfileText);
}

namespace {

// The main page's text ids: its heading, the mission's state (complete,
// under way), the list's first row, past the ids the other pages name
// (44075 to 44122).
constexpr uint16_t kHeadingText = 44071, kCompleteText = 44072, kUnderWayText = 44073, kFirstRowText = 44123;
// The twelve items in their three groups: the first list, the second one's
// pages, and the abort's question (back to the list, or leave the stage).
constexpr const char16_t* kRowTexts[12] = {u"RESUME",   u"INVENTORY", u"CONTROLS", u"OPTIONS",
                                           u"BRIEFING", u"ABORT",     u"BRIEFING", u"CONTROLS",
                                           u"CONTROLS", u"OPTIONS",   u"CANCEL",   u"LEAVE STAGE"};
// Colours as the texts take them, red first: the page's greens, the
// selected row's white, the choices not taken dim.
constexpr uint32_t kTextColour = 0x60E060FF, kTextColourHigh = 0xA0FFA0FF, kTextColourSelected = 0xFFFFFFFF,
                   kTextColourDim = 0x408040FF;

// The options and controls pages' texts: the volume labels and the layout
// row's label the pages name, the option rows' labels (the options of
// index 0 to 9: look inversion, auto-aim, aim mode, options 6 to 9, view
// sway, the three-way option 11 and the screen ratio) and their choices,
// and the four layouts' names.
constexpr uint16_t kLayoutLabelText = 44082, kMusicText = 44085, kEffectsText = 44086;
constexpr uint16_t kOptionLabelTexts = 44140, kOffText = 44150, kOnText = 44151, kHoldText = 44152,
                   kToggleText = 44153, kLowText = 44154, kMediumText = 44155, kHighText = 44156,
                   kLayoutNameTexts = 44157, kRatioTexts = 44161;
constexpr const char16_t* kOptionLabels[10] = {u"LOOK INVERSION", u"AUTO-AIM",  u"AIM MODE",   u"OPTION 6",
                                               u"AUTO CENTRE",    u"OPTION 8",  u"VIEW PANEL", u"VIEW SWAY",
                                               u"OPTION 11",      u"SCREEN RATIO"};
constexpr const char16_t* kLayoutNames[4] = {u"ONE", u"TWO", u"THREE", u"FOUR"};
constexpr const char16_t* kRatioNames[3] = {u"NORMAL", u"WIDE", u"TALL"};

// Where the pages stand in the player's 320 x 240 plane, below the volume
// labels the game places at y 37 and 59 and beside the option rows it
// places at 15 r + 70: the option labels' x, the two bars right of their
// labels, the layout row with its four names and the look inversion row
// below it (low on the controls page, the names under the choices the
// watch pointer clicks, as a player's copy places them), and the
// controller picture's place.
constexpr float kOptionLabelX = 64.0f;
constexpr float kBarLeft = 150.0f, kBarWidth = 140.0f, kBarHeight = 8.0f, kMusicBarTop = 40.0f, kEffectsBarTop = 62.0f;
constexpr int32_t kLayoutLeft = 64, kLayoutTop = 180;
constexpr int32_t kNameCentres[4] = {142, 177, 212, 258};
constexpr float kInversionRowY = 195.0f;
constexpr float kPictureX = 120.0f, kPictureY = 110.0f, kPictureScale = 0.25f;

}  // namespace

std::vector<std::pair<uint16_t, std::u16string>> InGameMenuTexts() {
  std::vector<std::pair<uint16_t, std::u16string>> texts = {{kHeadingText, u"MISSION"},
                                                            {kCompleteText, u"COMPLETE"},
                                                            {kUnderWayText, u"UNDER WAY"},
                                                            {kLayoutLabelText, u"LAYOUT"},
                                                            {kMusicText, u"MUSIC"},
                                                            {kEffectsText, u"EFFECTS"}};
  for (uint16_t i = 0; i < 12; ++i) texts.emplace_back(static_cast<uint16_t>(kFirstRowText + i), kRowTexts[i]);
  for (uint16_t i = 0; i < 10; ++i) texts.emplace_back(static_cast<uint16_t>(kOptionLabelTexts + i), kOptionLabels[i]);
  const std::pair<uint16_t, const char16_t*> choices[] = {{kOffText, u"OFF"},       {kOnText, u"ON"},
                                                          {kHoldText, u"HOLD"},     {kToggleText, u"TOGGLE"},
                                                          {kLowText, u"LOW"},       {kMediumText, u"MEDIUM"},
                                                          {kHighText, u"HIGH"}};
  for (const auto& [id, text] : choices) texts.emplace_back(id, text);
  for (uint16_t i = 0; i < 4; ++i) texts.emplace_back(static_cast<uint16_t>(kLayoutNameTexts + i), kLayoutNames[i]);
  for (uint16_t i = 0; i < 3; ++i) texts.emplace_back(static_cast<uint16_t>(kRatioTexts + i), kRatioNames[i]);
  return texts;
}

void WriteInGameMenuPageWords(uint8_t* base) {
  rex::Store32(base, kMenuTextColour, kTextColour);
  rex::Store32(base, kMenuTextColourHigh, kTextColourHigh);
  rex::Store32(base, kMenuHighlightColour, kTextColourHigh);
  for (uint32_t i = 0; i < 12; ++i) rex::Store32(base, kMainPageItemTexts + 4 * i, kFirstRowText + i);
  // In the units of the player's 2D plane (320 x 240 on the screen, as the
  // boxes are): the heading left of the page (the mission's state follows it
  // at its width plus 85 from the left edge), the rows below it in the
  // middle, 12 apart (the small font's line is 10), each on its bar, the
  // cursor's brighter than the others; the rows lie where a player's copy
  // draws them, under the watch pointer's rows.
  rex::StoreF32(base, kMainHeadingX, 15.0f);
  rex::StoreF32(base, kMainHeadingY, 40.0f);
  rex::Store32(base, kMainListLeft, 99);
  rex::Store32(base, kMainListTop, 81);
  rex::Store32(base, kMainListRowStep, 12);
  rex::StoreF32(base, kMainListBarWidth, 72.0f);
  rex::StoreF32(base, kMainListBarHeight, 11.0f);

  // The options and controls pages: the option rows' records (label, then
  // two choices, or three for options 11 and 13), their colours, the bars,
  // the layout row and the controller picture.
  rex::Store32(base, kMenuTextColourSelected, kTextColourSelected);
  rex::Store32(base, kMenuTextColourSecond, kTextColourHigh);
  rex::Store32(base, kMenuTextColourDim, kTextColourDim);
  for (uint32_t r = 0; r < 10; ++r) {
    const uint32_t record = kOptionRowTable + 8 * r;
    const bool three = r >= 8;
    uint16_t first = kOffText, second = kOnText, third = 0;
    if (r == 2) first = kHoldText, second = kToggleText;
    if (r == 8) first = kLowText, second = kMediumText, third = kHighText;
    if (r == 9) first = kRatioTexts, second = kRatioTexts + 1, third = kRatioTexts + 2;
    rex::Store16(base, record, static_cast<uint16_t>(kOptionLabelTexts + r));
    rex::Store16(base, record + 2, first);
    rex::Store16(base, record + 4, second);
    rex::Store16(base, record + 6, three ? third : 0);
  }
  rex::StoreF32(base, kInGameOptionsLabelX, kOptionLabelX);
  const float music_bar[4] = {kBarLeft, kBarWidth, kBarHeight, kMusicBarTop};
  for (uint32_t i = 0; i < 4; ++i) rex::StoreF32(base, kMusicBarRect + 4 * i, music_bar[i]);
  rex::StoreF32(base, kVolumeSliderLeft, kBarLeft);
  rex::StoreF32(base, kVolumeSliderWidth, kBarWidth);
  rex::StoreF32(base, kSliderHeight, kBarHeight);
  rex::StoreF32(base, kSliderTop, kEffectsBarTop);
  rex::Store32(base, kLayoutRowX, static_cast<uint32_t>(kLayoutLeft));
  rex::Store32(base, kLayoutRowY, static_cast<uint32_t>(kLayoutTop));
  for (uint32_t i = 0; i < 4; ++i) {
    rex::Store32(base, kLayoutNameCentres + 4 * i, static_cast<uint32_t>(kNameCentres[i]));
    rex::Store16(base, kControlLayoutTable + 20 * i, static_cast<uint16_t>(kLayoutNameTexts + i));
  }
  rex::StoreF32(base, kOptionRowY, kInversionRowY);
  rex::StoreF32(base, kDiagramOriginX, kPictureX);
  rex::StoreF32(base, kDiagramOriginY, kPictureY);
  rex::StoreF32(base, kDiagramScale, kPictureScale);
  rex::Store32(base, kDiagramTextScale, 1);
}

}  // namespace tb::test
