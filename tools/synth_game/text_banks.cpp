// The text banks: one package per bank, named as the loader builds the name
// from the image's format, prefix and bank names. Each holds one entry of
// the type whose handler answers 0 (so the lookup keeps it), pointing at
// the bank's sorted records and texts.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_words.h"
#include "front_end_setup/later_screens.h"
#include "render_text/text_bank.h"
#include "guest_image.h"
#include "port_block_writer.h"
#include "support/in_game_menu_values.h"
#include "support/pause_menu_values.h"
#include "support/synthetic_stage.h"
#include "support/text_bank_package.h"

namespace tb::synth {
namespace {

constexpr const char* kNameFormat = "%s%s.pkg";
constexpr const char* kNamePrefix = "game:\\";
constexpr const char* kPlainEntryType = "nil";  // the resource type whose handler answers 0
// The bank names, in the image's free data area.
constexpr uint32_t kBankNameStrings = 0x830D0000;
constexpr uint32_t kBankNameStride = 16;

std::string bank_name(int bank) {
  char name[16];
  std::snprintf(name, sizeof name, "text%02d", bank);
  return name;
}

struct TitleRow {
  int32_t x, y, align_x, align_y;
  uint16_t id;
  std::u16string text;
};

// The title screen's twelve texts, all in bank 0, in the 440 x 330 menu
// plane (drawn on 1280 x 720: the name at y 220 and the prompt at y 520,
// both centred at x 640).
const TitleRow kTitleRows[kTitleTextRows] = {
    {220, 101, 1, 1, 100, u"SYNTHETIC GAME"}, {220, 238, 1, 1, 101, u"PRESS START"},
    {70, 312, 0, 1, 102, u"TEST DATA"},       {370, 312, 2, 1, 103, u"V1"},
    {220, 119, 1, 1, 104, u""},               {220, 128, 1, 1, 105, u""},
    {220, 138, 1, 1, 106, u""},               {220, 147, 1, 1, 107, u""},
    {220, 156, 1, 1, 108, u""},               {220, 165, 1, 1, 109, u""},
    {220, 174, 1, 1, 110, u""},               {220, 183, 1, 1, 111, u""},
};

// The pick-up lines' bank: a line's lead-in, the unit words, the ammunition
// and item names, in the capitals the block-letter font has.
constexpr int kPickupTextBank = 41;
constexpr uint16_t kPickupLeadIn = 0xA400, kAmmoNamesFirst = 0xA406, kItemNamesFirst = 0xA420,
                   kItemNamesLast = 0xA43B, kPluralEnding = 0xA412;

void add_pickup_texts(test::TextBankTexts& texts) {
  texts.push_back({kPickupLeadIn, u"PICKED UP "});
  texts.push_back({0xA401, u"SOME "});
  texts.push_back({0xA402, u"A "});
  texts.push_back({0xA403, u"AN "});
  texts.push_back({0xA404, u"A "});
  texts.push_back({0xA405, u"ROUNDS"});
  for (uint16_t id = kAmmoNamesFirst; id < kItemNamesFirst; ++id)
    texts.push_back({id, id == kPluralEnding ? u"S" : u"CLIP"});
  for (uint16_t id = kItemNamesFirst; id <= kItemNamesLast; ++id) texts.push_back({id, u"ITEM"});
}

// The main menu's slots 0, 1, 2, 5 and 7 (the others never show): their
// texts and descriptions, in bank 0 after the title's.
struct MenuItem {
  uint32_t slot;
  uint16_t text_id;
  std::u16string text;
  uint16_t description_id;
  std::u16string description;
};
const MenuItem kMenuItems[] = {
    {0, 112, u"SOLO MISSION", 117, u"PLAY THE SYNTHETIC STAGE"},
    {1, 113, u"MODIFIERS", 118, u"GAME MODIFIERS"},
    {2, 114, u"MULTIPLAYER", 119, u"SYSTEM LINK GAMES"},
    {5, 115, u"OPTIONS", 120, u"CONTROLS, VIDEO AND SOUND"},
    {7, 116, u"QUIT", 121, u"LEAVE THE GAME"},
};

// The mission screens' texts, in rising ids: the difficulties' names and
// the heading's ending after them, the difficulty screen's title and rows,
// an objective's status on the status page, the briefing's first page title
// and the status page's title, its outcome line's lead and the outcomes.
constexpr int kMissionTextBank = 39;
const test::TextBankTexts kMissionTexts = {
    {39955, u"EASY"},     {39956, u"MEDIUM"},       {39957, u"HARD"},       {39958, u"CUSTOM"},
    {39968, u" LEVEL"},   {39971, u"DIFFICULTY"},   {39972, u"EASY"},       {39973, u"MEDIUM"},
    {39974, u"HARD"},     {39975, u"CUSTOM"},       {40027, u"COMPLETE"},   {40028, u"NOT YET"},
    {40029, u"OBJECTIVES"}, {40034, u"MISSION STATUS"}, {40035, u"MISSION "}, {40036, u"FAILED"},
    {40037, u"ABORTED"},  {40038, u"COMPLETE"},     {40039, u"NOT COMPLETE"},
};

// The mission screens' heading joins the stage row's label and its name
// with the first separator (the second, after the name, stays empty); the
// briefing letters its objectives from the label text. In the image's free
// data area, past the bank names.
constexpr uint32_t kPanelSeparatorText = kBankNameStrings + 0x400, kObjectiveLabelText = kPanelSeparatorText + 0x10;

bool put_wide(GuestImage& image, uint32_t at, std::u16string_view text) {
  std::vector<uint8_t> bytes;
  for (char16_t c : text) bytes.insert(bytes.end(), {static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
  bytes.insert(bytes.end(), {0, 0});
  return image.PutBytes(at, bytes);
}

// The network menus' texts and the network events' texts, as the front
// end's screens and its status table name them (all in bank 39, rising):
// the back prompt, the multiplayer menu's caption and bands, and each
// event's text saying what raised its event.
constexpr int kNetworkTextBank = 39;
struct NetworkText {
  uint16_t id;
  const char16_t* text;
};
const NetworkText kNetworkTexts[] = {
    // The prompts' column: the first prompt (a start), the second (the way
    // on), the back prompt.
    {39940, u"START"},
    {39941, u"NEXT"},
    {39942, u"BACK"},
    // The match set-up summary's labels.
    {40014, u"GAME TYPE"},
    {40015, u"STAGE"},
    {40016, u"LIMIT"},
    {40017, u"MODE"},
    {40247, u"PLAYERS"},
    // The system-link screens: hosting's heading and its wait, the join
    // list's title, its search, its empty list and its join.
    {40248, u"HOSTING A SYSTEM LINK GAME"},
    {40249, u"SYSTEM LINK GAMES"},
    {40250, u"SEARCHING FOR GAMES"},
    {40251, u"NO GAMES FOUND"},
    {40252, u"STARTING THE GAME"},
    {40253, u"JOINING THE GAME"},
    {40254, u"THE HOST REFUSED THE JOIN"},
    // The lobby's status: too few players, the host's start, a guest
    // waiting for its host, the host named.
    {40255, u"WAITING FOR MORE PLAYERS"},
    {40256, u"PRESS START TO BEGIN"},
    {40257, u"WAITING FOR THE HOST"},
    {40305, u"HOSTED BY %s"},
    {40306, u"MULTIPLAYER"},
    {40307, u"SPLIT SCREEN"},
    {40308, u"SYSTEM LINK"},
    {40310, u"SYSTEM LINK"},
    {40311, u"HOST A GAME"},
    {40312, u"JOIN A GAME"},
    // The match set-up's values: the game type, the random stage choice,
    // the match limits and the modes.
    {kGameTypeNameText, u"FREE FOR ALL"},
    {kRandomStageText, u"RANDOM STAGE"},
    {kNoLimitText, u"NO LIMIT"},
    {kFiveKillsText, u"FIVE KILLS"},
    {kTenKillsText, u"TEN KILLS"},
    {kRandomModeText, u"RANDOM MODE"},
    {kStandardModeText, u"STANDARD"},
    // The summary's modifiers row: none, one, or a count.
    {40323, u"NO MODIFIERS"},
    {40341, u"%d MODIFIERS"},
    {40342, u"ONE MODIFIER"},
    {40354, u"THE GAME HAS STARTED ALREADY"},
    {40355, u"THE NETWORK GAME ENDED"},
    {40356, u"THE HOST DISMISSED THIS CONSOLE"},
    {40357, u"THE HOST WAS LOST BEFORE THE GAME"},
    {40358, u"THE GAME IS OF A NEWER VERSION"},
    {40359, u"THE GAME IS FULL"},
    {40360, u"THE GAME IS OF AN OLDER VERSION"},
    {40361, u"THE NETWORK GAME ENDED"},
    {40362, u"THE NETWORK GAME ENDED"},
    {40363, u"THIS CONSOLE IS IN THE GAME ALREADY"},
    {40364, u"A PLAYER WAS REFUSED"},
    {40365, u"THE GAME COULD NOT BE JOINED"},
    {40367, u"THE GAME HAS ENDED"},
    {40368, u"THE HOST WAS LOST"},
    {40369, u"THE NETWORK CABLE IS UNPLUGGED"},
    {40370, u"THE NEW GAME COULD NOT BE MADE"},
    {40371, u"THE GAME COULD NOT GO ON"},
};

// The options screens' texts (bank 39): the options menu's game rows (the
// information pages, the game's options page, the cast and back, with the
// game's own controls row), the controls screen's rows and their values,
// the options page's records, and the on and off texts the menus share.
constexpr int kOptionsTextBank = 39;
const NetworkText kOptionsTexts[] = {
    {40051, u"ON"},          {40052, u"OFF"},         {40276, u"GAME OPTIONS"}, {40277, u"INFORMATION"},
    {40278, u"CONTROLS"},    {40279, u"LAYOUT"},      {40280, u"LOOK INVERSION"}, {40281, u"AUTO-AIM"},
    {40282, u"AIM MODE"},    {40283, u"AUTO CENTRE"}, {40284, u"HOLD"},       {40285, u"TOGGLE"},
    {40286, u"MUSIC VOLUME"}, {40287, u"EFFECTS VOLUME"}, {40288, u"OPTION 6"}, {40289, u"OPTION 8"},
    {40290, u"VIEW PANEL"},  {40291, u"VIEW SWAY"},   {40292, u"OPTION 11"},  {40293, u"LOW"},
    {40294, u"BACK"},        {40295, u"CAST"},        {40297, u"HIGH"},
    // The players' settings saves' display name.
    {40344, u"SYNTHETIC GAME SETTINGS"},
};

test::TextBankTexts bank_texts(int bank) {
  test::TextBankTexts texts;
  if (bank == 0) {
    // In rising ids, as the bank's lookup searches them: the stage list's
    // one row's name, its objective and its short name first.
    texts.push_back({test::kSyntheticStageNameText, u"SYNTHETIC STAGE"});
    texts.push_back({test::kSyntheticObjectiveText, u"TAKE DOWN THE GUARD"});
    texts.push_back({test::kSyntheticStageShortNameText, test::kSyntheticStageShortName});
    for (const TitleRow& row : kTitleRows) texts.push_back({row.id, row.text});
    for (const MenuItem& item : kMenuItems) texts.push_back({item.text_id, item.text});
    for (const MenuItem& item : kMenuItems) texts.push_back({item.description_id, item.description});
  }
  const std::string name = bank_name(bank);
  // Each bank's first id names its bank, so a text from the wrong bank shows.
  const auto first = static_cast<uint16_t>(bank << 10);
  if (bank == kPickupTextBank)
    add_pickup_texts(texts);
  else if (bank != 0)
    texts.push_back({first, std::u16string(name.begin(), name.end())});
  if (bank == test::kInGameMenuTextBank) {
    for (const auto& text : test::InGameMenuTexts()) texts.push_back(text);
    for (const auto& text : test::PauseMenuTexts()) texts.push_back(text);
  }
  if (bank == kMissionTextBank)
    for (const auto& text : kMissionTexts) texts.push_back(text);
  if (bank == kNetworkTextBank)
    for (const NetworkText& t : kNetworkTexts) texts.push_back({t.id, t.text});
  if (bank == kOptionsTextBank)
    for (const NetworkText& t : kOptionsTexts) texts.push_back({t.id, t.text});
  // The game finds a text by bisection: a bank whose lists are joined must be in rising ids.
  std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return texts;
}

std::vector<uint8_t> bank_package(const test::TextBankTexts& texts) {
  test::PackageSpec spec;
  spec.magic = kPackageMagicText;
  spec.signature = kPackageSignatureText;
  return test::TextBankPackage(spec, kDefaultAllocator, kPlainEntryType, texts);
}

}  // namespace

void WriteMenuLayout(GuestImage& image, PortBlockWriter& block) {
  put_wide(image, kPanelSeparatorText, u": ");
  block.Put32(fe::kPanelSeparatorA, kPanelSeparatorText);
  put_wide(image, kObjectiveLabelText, u"A");
  block.Put32(fe::kObjectiveLabel, kObjectiveLabelText);
  const auto put16 = [&](uint32_t at, uint16_t id) {
    block.Put8(at, static_cast<uint8_t>(id >> 8));
    block.Put8(at + 1, static_cast<uint8_t>(id));
  };
  for (const MenuItem& item : kMenuItems) {
    put16(fe::kMainMenuItemTexts + 2 * item.slot, item.text_id);
    put16(fe::kMainMenuItemDescriptions + 2 * item.slot, item.description_id);
  }
  // The size the rows are measured at (none: the font's own, which they are
  // drawn at, so the bar under the pointer's row spans its text), the
  // picture's place (none), the description's corner below the list and its
  // wrap width, in the 440 x 330 menu plane.
  const float panel[7] = {0.0f, 0.0f, 0.0f, 0.0f, 64.0f, 276.0f, 380.0f};
  for (uint32_t i = 0; i < 7; ++i) block.PutF32(fe::kMainMenuPanel + 4 * i, panel[i]);
  // The network menus' caption line, below the window's top edge.
  image.PutF32(kCaptionY, 40.0f);
  // The numbered lists' marker: the byte print's format of a row number
  // (three characters and the end in the row's four-byte buffer).
  image.PutString(kRowMarkerFormat, "%d");
  // The options list's left edge, the mission panels' text column.
  image.PutF32(kOptionsMenuX, 55.0f);
  // The stage grid's cells, five columns by four rows inside the pointer's
  // 440 x 330 plane, and its pictures' brightness: closed, under the
  // pointer, open. A cell's anchor is where the pointer picks it (the
  // update's boundaries lie halfway between anchors), so its picture and
  // the name under it (the name's box ends 29 below the anchor, some 24
  // tall) lie around the anchor: rows 72 apart hold a 44-high picture and
  // the name.
  for (uint32_t c = 0; c < 5; ++c) image.Put32(kMenuGridColumnX + 4 * c, 60 + 80 * c);
  for (uint32_t r = 0; r < 4; ++r) image.Put32(kMenuGridRowY + 4 * r, 80 + 72 * r);
  const float brightness[3] = {0.3f, 1.0f, 0.7f};
  for (uint32_t i = 0; i < 3; ++i) block.PutF32(fe::kGridBrightness + 4 * i, brightness[i]);
  // A cell's picture starts at its name's left edge, above the name, from
  // the boundary with the row above: the anchor lies on it.
  const float picture_offset[2] = {-31.0f, -36.0f}, picture_factor[2] = {1.0f, 1.0f};
  for (uint32_t i = 0; i < 2; ++i) {
    block.PutF32(fe::kGridPictureOffset + 4 * i, picture_offset[i]);
    block.PutF32(fe::kGridPictureFactor + 4 * i, picture_factor[i]);
  }
}

bool WriteTextBanks(GuestImage& image, const std::filesystem::path& out) {
  image.PutString(kTextBankNameFormat, kNameFormat);
  image.PutString(kTextBankNamePrefix, kNamePrefix);
  for (int bank = 0; bank < kTextBankCount; ++bank) {
    const uint32_t name = kBankNameStrings + kBankNameStride * static_cast<uint32_t>(bank);
    image.PutString(name, bank_name(bank));
    image.Put32(kTextBankNames + 4 * static_cast<uint32_t>(bank), name);
    const auto bytes = bank_package(bank_texts(bank));
    std::ofstream file(out / (bank_name(bank) + ".pkg"), std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) return false;
  }
  for (uint32_t i = 0; i < kTitleTextRows; ++i) {
    const TitleRow& row = kTitleRows[i];
    const uint32_t at = kTitleTextTable + 20 * i;
    image.Put32(at, static_cast<uint32_t>(row.x));
    image.Put32(at + 4, static_cast<uint32_t>(row.y));
    image.Put32(at + 8, static_cast<uint32_t>(row.align_x));
    image.Put32(at + 12, static_cast<uint32_t>(row.align_y));
    image.Put32(at + 16, uint32_t(row.id) << 16);
  }
  return true;
}

}  // namespace tb::synth
