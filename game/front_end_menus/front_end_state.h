#pragma once
// The dispatcher's words of the front-end state beside those of
// front_end_setup/front_end_words.h, the match set-up words, and the port's
// values for the game-data constants the dispatch and the title screens use.
#include "front_end_setup/front_end_words.h"
#include "front_end_setup/later_screens.h"
#include "tb_pch.h"
#include "image_constants.h"

namespace tb::fe {

// Placed words of the image.
inline constexpr uint32_t kMenuIdleFrames = 0x8272B3DC;  // updates since the menu pad was last used

// Words no description places: the port's stretch of the unplaced block.
inline constexpr uint32_t kSavedCursorX = kUnplacedBase + 0xF44000;  // 46 floats, by screen id
inline constexpr uint32_t kSavedCursorY = kUnplacedBase + 0xF440B8;  // 46 floats
inline constexpr uint32_t kHoveredItem = kUnplacedBase + 0xF44170;   // -1 none
inline constexpr uint32_t kGameStartFlag = kUnplacedBase + 0xF44174;
inline constexpr uint32_t kTitleButtonSeen = kUnplacedBase + 0xF44178;
// The match's player count is the word the local player count writes.
inline constexpr uint32_t kMatchPlayerCount = kFrontEndPlayerCount;
inline constexpr uint32_t kCardPlayerState = kUnplacedBase + 0xF44180;
// Byte read only by the port's hooks: while set the game keeps one view (the
// layout, the active objects' view test, the player's outline).
inline constexpr uint32_t kPortSingleViewFlag = 0x830CAEA0;
inline constexpr uint32_t kMatchStartStep = kUnplacedBase + 0xF44188;
inline constexpr uint32_t kNetNoticePending = kUnplacedBase + 0xF4418C;  // byte
inline constexpr uint32_t kLogoFloatA = kUnplacedBase + 0xF441A8;  // screen 2's two floats
inline constexpr uint32_t kLogoFloatB = kUnplacedBase + 0xF441AC;
inline constexpr uint32_t kLogoFloatStartA = kUnplacedBase + 0xF441B4;  // game data
inline constexpr uint32_t kLogoFloatStartB = kUnplacedBase + 0xF441B8;
// The words of screens 34 to 36 that their enters reset: the selected rows,
// the information page, and the first-row places they put the cursor beside
// (f32), the same words the screens read.
inline constexpr uint32_t kInfoPageIndex = kScreen36Page;
inline constexpr uint32_t kOptionsSelectedRow = kOptionsRow;
inline constexpr uint32_t kControlsSelectedRow = kControlsHighlight;
inline constexpr uint32_t kControlsLabelX = kUnplacedBase + 0x72C3D0;
inline constexpr uint32_t kControlsFirstRowY = kControlsMenuTop;
inline constexpr uint32_t kOptionsLabelX = 0x8272C580;
inline constexpr uint32_t kOptionsRowBaseY = kOptionRowsTop;
// The presentation's words among the screen-25 words.
inline constexpr uint32_t kPresentationIndex = kShowcaseWords;
inline constexpr uint32_t kPresentationAfterMission = kShowcaseWords + 24;
inline constexpr uint32_t kStageGridFirstX = kMenuGridColumnX, kStageGridFirstY = kMenuGridRowY;
// The match set-up: the game type table (7 rows of 4 bytes: 16-bit name,
// minimum, maximum) and the multiplayer stage table (rows 0..14 of 24 bytes).
inline constexpr uint32_t kGameTypeTable = kUnplacedBase + 0xF44200;
inline constexpr uint32_t kMultiplayerStageTable = kUnplacedBase + 0xF44220;
inline constexpr uint32_t kMultiplayerStage = kUnplacedBase + 0xF443A0;
// Per player number 0..3: the team byte the match set-up reads (the fourth
// player's decides the minimum of game type 6).
inline constexpr uint32_t kPlayerTeams = kUnplacedBase + 0xF443A4;  // four bytes
// Main-menu item texts and descriptions, 16-bit ids, eight each.
inline constexpr uint32_t kMainMenuItemTexts = kUnplacedBase + 0xF443B0;
inline constexpr uint32_t kMainMenuItemDescriptions = kUnplacedBase + 0xF443C0;
// Main-menu panel floats: text size, picture x, y, size, description x, y, wrap.
inline constexpr uint32_t kMainMenuPanel = kUnplacedBase + 0xF443D0;
// The main menu's layout: number x, first row y and row height are the
// words LayoutMenuItems reads (kMenuListX ...); the item text x and the hit
// height have no place yet.
inline constexpr uint32_t kMainMenuTextX = kUnplacedBase + 0xF443F0;
inline constexpr uint32_t kMainMenuHitHeight = kUnplacedBase + 0xF443F4;
inline constexpr uint32_t kMainMenuLaunchPath = kUnplacedBase + 0xF443F8;  // the title launcher's path
// 8-byte picture pairs {default, alternate} of the buttons.
inline constexpr uint32_t kButtonPictureTable = kUnplacedBase + 0xF44400;
inline constexpr uint32_t kMainMenuPicture = 42;
// Per progress index 0..19, three signed 16-bit target times in seconds
// (difficulties 0, 1, 2); 0 or less: no target.
inline constexpr uint32_t kTargetTimeTable = kUnplacedBase + 0xF44600;
// The target of progress index `progress` at difficulty column 0..2; 0
// outside the table. Without the table (a player's copy) every target is 0:
// noted once.
int32_t TargetTimeSeconds(const uint8_t* base, int32_t progress, int32_t column);
// Screen 9's game data: the cursor start for the next screen (f32), the
// completion mark's x and scale (f32), and the mission panels' two separator
// texts (UTF-16 addresses). Its rows' tops are where it draws them
// (DifficultyRowTop).
inline constexpr uint32_t kDifficultyNextCursor = kUnplacedBase + 0xF4468C;  // x, y
inline constexpr uint32_t kCompletionMarkX = kUnplacedBase + 0xF44694;
inline constexpr uint32_t kCompletionMarkScale = kUnplacedBase + 0xF44698;
inline constexpr uint32_t kPanelSeparatorA = kUnplacedBase + 0xF4469C;
inline constexpr uint32_t kPanelSeparatorB = kUnplacedBase + 0xF446A0;
inline constexpr uint32_t kCompletionPicture = kUnplacedBase + 0xF446A4;  // a texture record pair
inline constexpr uint32_t kPanelBufferUnits = 3000;
// The stage grid's game data: the picture offset (two floats) and their
// factors (two floats), the closed, hovered and open brightness (floats) and
// the caption suffix (a UTF-16 address).
inline constexpr uint32_t kGridPictureOffset = kUnplacedBase + 0xF446B0;
inline constexpr uint32_t kGridPictureFactor = kUnplacedBase + 0xF446B8;
inline constexpr uint32_t kGridBrightness = kUnplacedBase + 0xF446C0;  // closed, hovered, open
inline constexpr uint32_t kGridCaptionSuffix = kUnplacedBase + 0xF446CC;
inline constexpr uint32_t kObjectiveLabel = kUnplacedBase + 0xF446D0;  // UTF-16 address, "A" style
inline constexpr uint32_t kObjectiveLabelText = kUnplacedBase + 0xF446E0;  // the port's label, one letter
// The modifier set-up's hovered list row (0 over none) and toggle request.
inline constexpr uint32_t kSetupHoveredRow = kUnplacedBase + 0xF446D4;
inline constexpr uint32_t kSetupToggleRequest = kUnplacedBase + 0xF446D8;
inline constexpr uint32_t kSetupMessageTime = kUnplacedBase + 0xF446DC;  // f32, game data
// The briefing's words: its page count and page, and the briefing record.
inline constexpr uint32_t kBriefingPageCount = kScreen11WordA, kBriefingPage = kScreen11WordB;
inline constexpr uint32_t kCurrentBriefing = kStageObjectives;

// The port's values of game-data constants no description gives.
inline constexpr float kCursorStartThreshold = 0.0f;  // cursor words stay >= 0 on screen
inline constexpr float kCursorNoStart = -1.0f;
inline constexpr float kMenuAspectScale = 1.0f;
inline constexpr float kMenuFieldOfView = 0.785398f, kPresentationFieldOfView = 0.610865f;
inline constexpr float kMenuNear = 1.0f, kMenuFar = 10000.0f;
inline constexpr float kRumbleTime = 0.5f;
inline constexpr float kMainMenuStickLimit = 0.5f;  // beyond +-this the stick counts as used
inline constexpr float kCursorInset = 24.0f, kCursorDrop = 6.0f;

// Sounds, screens and counts of the dispatch and the title road.
inline constexpr uint32_t kChoiceSound = 197;
inline constexpr int32_t kTransitScreen = 24, kMissionRunScreen = 12, kScreenCount = 45;
inline constexpr int32_t kTransitUpdates = 5;
inline constexpr int32_t kLastStage = 54;
inline constexpr int32_t kPadIdleRumble = 540, kPadIdleTakeover = 600, kPadOwnerGrace = 120;
inline constexpr int32_t kMainMenuIdleLimit = 1800;

}  // namespace tb::fe
