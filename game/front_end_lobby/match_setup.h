#pragma once
// The local multiplayer set-up: the multiplayer menu, the set-up hub and the
// screens it opens (game type, stage, teams, mode entry, characters,
// per-player values, control layouts, match options), the player cards and
// the set-up summary, with the set-up words no other header places.
#include <optional>

#include "front_end_menus/front_end_state.h"
#include "front_end_menus/options_draws.h"
#include "front_end_setup/later_screens.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Screen 27: the set-up defaults of every multiplayer set-up, then the menu.
TB_DECLARE_GUEST_SIGNED(MultiplayerMenuEnter, 0x820FFAD8, void())
TB_DECLARE_GUEST_SIGNED(InitMultiplayerSetup, 0, void())
TB_DECLARE_GUEST_SIGNED(MultiplayerMenuDraw, 0, void())
// Screen 15, the set-up hub.
TB_DECLARE_GUEST_SIGNED(FrontEndScreen15Enter, 0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen15Update, 0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen15Draw, 0, void())
// Screen 20: (game type) its consequences on the set-up; () -> the type's
// minimum players (4 for type 6 with the fourth player on the second side).
TB_DECLARE_GUEST_SIGNED(FrontEndScreen20Update, 0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen20Draw, 0, void())
TB_DECLARE_GUEST_SIGNED(ApplyGameType, 0, void(int32_t))
TB_DECLARE_GUEST(GameTypeMinPlayers, 0)
// Screens 19 (stage grid), 21 (teams), 32 (mode-table entry).
TB_DECLARE_GUEST_SIGNED(FrontEndScreen19Update, 0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen19Draw, 0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen21Update, 0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen21Draw, 0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen32Update, 0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen32Draw, 0, void())
// Screens 16 (characters), 17 (per-player values), 18 (control layouts).
TB_DECLARE_GUEST_SIGNED(CharacterSelectUpdate, 0, void())
TB_DECLARE_GUEST_SIGNED(CharacterSelectDraw, 0x820FB2D0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen17Update, 0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen17Draw, 0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen18Update, 0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen18Draw, 0, void())
// Screen 43, the match options.
TB_DECLARE_GUEST_SIGNED(ModifierSetupAltUpdate, 0, void())
TB_DECLARE_GUEST_SIGNED(ModifierSetupAltDraw, 0, void())
// (): the row of up to four player cards; (highlighted item 0..6, full form
// when the low byte is not 0): the set-up's values as label and value rows.
TB_DECLARE_GUEST_SIGNED(DrawPlayerCard, 0x820F5978, void())
namespace tb {
// Where DrawPlayerCard puts card `card`'s name: its name area's left edge
// and width, the name's line, and the free width before the area (from the
// screen's edge or the card before), in the menu's text units (the port's
// lobby tags stand there); none without the cards' layout.
struct CardNameArea {
  float left, y, width, room;
};
std::optional<CardNameArea> PlayerCardNameArea(const uint8_t* base, uint32_t card);
}  // namespace tb
TB_DECLARE_GUEST_SIGNED(DrawMatchSetupSummary, 0, void(int32_t, uint32_t))
// (): the set-up kept in agreement between the machines of a session; the
// set-up screens run it each frame while network play is on.
TB_DECLARE_GUEST_SIGNED(SyncMatchSetup, 0, void())

namespace tb::mp {

// Words of the front-end state that the image holds elsewhere under the
// tree's names: the set-up flags byte (kSetupFlagsByte), the match limit row
// (kSetupRowIndex over kSetupRows), the game type (kGameTypeIndex), the
// local players (kUserPlayerIndex, kUserAssignmentActive), the per-player
// set-up value (kPlayerValueRow), the search's "any" bytes (kSearchSkipA
// game type, kSearchSkipC mode entry, kSearchSkipB stage).
inline constexpr uint32_t kAnyGameType = kSearchSkipA, kAnyModeEntry = kSearchSkipC, kAnyStage = kSearchSkipB;
inline constexpr uint32_t kStartStageNumber = kSelectedStage;  // what screen 12 hands to the stage switch

// Words no description places: the port's stretch of the unplaced block.
inline constexpr uint32_t kSetupItemEnabled = kUnplacedBase + 0xF47000;  // 7 words: items 1, 2, 4, 3, 5, 6, 7
inline constexpr uint32_t kSetupItemHover = kUnplacedBase + 0xF47020;    // 8 words, one per item
inline constexpr uint32_t kHoveredGameType = kUnplacedBase + 0xF47040;   // -1 the extra row
inline constexpr uint32_t kHoveredModeEntry = kUnplacedBase + 0xF47044;  // -1 the back prompt
inline constexpr uint32_t kSessionOptionFlag = kUnplacedBase + 0xF47048;  // byte
inline constexpr uint32_t kMatchOptionsHoveredRow = kUnplacedBase + 0xF4704C;  // -2 none
inline constexpr uint32_t kTeamGridRect = kUnplacedBase + 0xF47050;  // x, y, width, height (s32, game data)
// Game data of the set-up screens (f32 unless told).
inline constexpr uint32_t kSetupListTop = kUnplacedBase + 0xF47060;  // s32
inline constexpr uint32_t kSplitPickerX = kUnplacedBase + 0xF47064;
inline constexpr uint32_t kStartPromptBottom = kUnplacedBase + 0xF47068;
// The pointer's y at or above which it lies on the start prompt.
float StartPromptBottom(const uint8_t* base);
inline constexpr uint32_t kSplitPickerTop = kUnplacedBase + 0xF4706C;
inline constexpr uint32_t kSplitPickerHalf = kUnplacedBase + 0xF47070;
inline constexpr uint32_t kAnyTypeRowBottom = kUnplacedBase + 0xF47074;
inline constexpr uint32_t kModeColumnSplit = kUnplacedBase + 0xF47078;
inline constexpr uint32_t kSetupWarningBox = kUnplacedBase + 0xF4707C;  // x, y, scale, wrap width
inline constexpr uint32_t kOptionsListTop = kUnplacedBase + 0xF4708C;
inline constexpr uint32_t kOptionsRowOffset = kUnplacedBase + 0xF47090;
inline constexpr uint32_t kOptionsTitlePlace = kUnplacedBase + 0xF47094;  // x, y
inline constexpr uint32_t kStageChoiceOffsetX = kUnplacedBase + 0xF4709C;
inline constexpr uint32_t kStageColumnBounds = kUnplacedBase + 0xF470A0;  // K, M2, M3, M4
inline constexpr uint32_t kStageChoiceGrid = kUnplacedBase + 0xF470B0;   // first column x, column step, row base y
inline constexpr uint32_t kStageChoiceShades = kUnplacedBase + 0xF470BC;  // open, closed (s32)
inline constexpr uint32_t kStagePictureRows = kUnplacedBase + 0xF470C4;   // first y, row step
inline constexpr uint32_t kStripScrollSpeed = kUnplacedBase + 0xF470CC;   // s32, units a frame
inline constexpr uint32_t kStageStripPlaces = kUnplacedBase + 0xF47180;  // x of 2, y of 3, half size
inline constexpr uint32_t kMenuStickThresholdX = kUnplacedBase + 0xF470D0;
inline constexpr uint32_t kMenuStickThresholdY = kUnplacedBase + 0xF470D4;
// The control layouts' names: the one table the options screens read too.
using options::kLayoutNameTable;
// The name text of control layout 0..7; 0 without the table.
uint32_t LayoutName(PPCContext& ctx, uint8_t* base, uint32_t layout);
inline constexpr uint32_t kPlayerCardLayout = kUnplacedBase + 0xF47100;  // 20 words
inline constexpr uint32_t kCardConstants = kUnplacedBase + 0xF47150;     // K0, K1, Kc, Km, Ka, Kp
inline constexpr uint32_t kCardDefaultName = kUnplacedBase + 0xF47170;   // four UTF-16 units
inline constexpr uint32_t kCardGap = kUnplacedBase + 0xF47178;
inline constexpr uint32_t kPlayerCountFormat = kUnplacedBase + 0xF4717C;  // UTF-16 address
inline constexpr uint32_t kMatchLimitRows = kSetupRows;  // 12-byte rows, 16-bit name first

// Pad masks and texts of the set-up.
inline constexpr uint32_t kStartButton = 0x1000, kPadBackButton = 0x100000;
inline constexpr uint32_t kRandomStageBit = 0x01, kRandomEntryBit = 0x02, kTypeFlagBit = 0x10;
inline constexpr uint32_t kSetupItems = 8, kSetupEnableWords = 7;
inline constexpr int32_t kTeamTypeA = 5, kTeamTypeB = 6, kGameTypes = 7;
inline constexpr int32_t kLastStageRow = 14, kModeEntries = 16;
// After this many draws without an available mode entry the match start
// stops drawing and takes the first available one.
inline constexpr uint32_t kModeDrawLimit = 64;

// The enable word of a hub item (1..7), in the order the words are kept.
inline uint32_t ItemEnableWord(uint32_t item) {
  constexpr uint32_t kWordOfItem[8] = {0, 0, 1, 3, 2, 4, 5, 6};
  return kSetupItemEnabled + 4 * kWordOfItem[item & 7];
}

struct GameTypeRow {
  be<uint16_t> name;
  uint8_t minimum, maximum;
};
static_assert(sizeof(GameTypeRow) == 4);

struct MultiplayerStageRow {
  be<uint16_t> name;        // +0 (row 0: the random choice's text)
  be<uint16_t> short_name;  // +2
  be<uint32_t> unused4;
  be<int32_t> stage;        // +8
  be<int32_t> completion;   // +12, -1 none
  be<uint32_t> present;     // +16
  be<int32_t> max_players;  // +20
};
static_assert(sizeof(MultiplayerStageRow) == 24 && offsetof(MultiplayerStageRow, present) == 16);

inline GameTypeRow& GameType(uint8_t* base, int32_t t) {
  return View<GameTypeRow>(base, fe::kGameTypeTable + 4 * static_cast<uint32_t>(t));
}
inline MultiplayerStageRow& StageChoiceRow(uint8_t* base, int32_t r) {
  return View<MultiplayerStageRow>(base, fe::kMultiplayerStageTable + 24 * static_cast<uint32_t>(r));
}
// The name texts of a game type and of a stage row; 0 outside the tables or
// without them (a player's copy: text 0 is some other text of the game).
uint32_t GameTypeName(PPCContext& ctx, uint8_t* base, int32_t type);
uint32_t StageChoiceName(PPCContext& ctx, uint8_t* base, int32_t row, bool short_name);

}  // namespace tb::mp
