#pragma once
// The front end's state words, its screen history and per-screen words, the
// image's tables and constants the menu screens read, and the typed views of
// the stage rows, the menu list area and the per-player set-up tables.
#include "game_menus/in_game_menu.h"
#include "game_setup/game_setup.h"
#include "signed_words.h"
#include "tb_pch.h"

namespace tb {

// --- state words, first block ---
inline constexpr uint32_t kJumpScreen = 0x8272B360;       // negative = none
inline constexpr uint32_t kRequestedScreen = 0x8272B364;  // -1 = none
inline constexpr uint32_t kPointerLobbyPlayer = 0x8272B368;
inline constexpr uint32_t kSelectedStage = 0x8272B370;
inline constexpr uint32_t kSelectedStageRow = 0x8272B374;
inline constexpr uint32_t kSelectedDifficulty = 0x8272B378;
inline constexpr uint32_t kFrontEndCursorX = 0x8272B37C;  // f32, 440 x 330 menu space
inline constexpr uint32_t kFrontEndCursorY = 0x8272B380;
inline constexpr uint32_t kScreen11WordA = 0x8272B384;
inline constexpr uint32_t kScreen06Mode = 0x8272B388;
inline constexpr uint32_t kScreen06Choice = 0x8272B38C;
inline constexpr uint32_t kMenuHighlightX = 0x8272B390;  // f32
inline constexpr uint32_t kMenuHighlightY = 0x8272B394;
inline constexpr uint32_t kScreen12Byte = 0x8272B39C;
inline constexpr uint32_t kHelpTextRgb = 0x8272B39D;  // three bytes
inline constexpr uint32_t kScreen01Word = 0x8272B3A4;
inline constexpr uint32_t kTitleScreensWord = 0x8272B3A8;
inline constexpr uint32_t kMenuMusicRestart = 0x8272B3AC;
inline constexpr uint32_t kHelpTextAlpha = 0x8272B3BC;
inline constexpr uint32_t kMenuListX = 0x8272B3C4, kMenuListY = 0x8272B3C8, kMenuLineHeight = 0x8272B3CC;
inline constexpr uint32_t kPadIndicatorPeriod = 0x8272B3E4;
inline constexpr uint32_t kMenuPointerRow = 0x8272B550;

// --- state words, second block ---
inline constexpr uint32_t kViewLayoutAvailable = 0x82F60AD8;  // four bytes
inline constexpr uint32_t kModifierJustUnlocked = 0x82F60AEC;
inline constexpr uint32_t kStageGridCell = 0x82F60AF4;
inline constexpr uint32_t kMenuPointTable = 0x82F60B04;  // 12-byte points
inline constexpr uint32_t kQ88Row1Hover = 0x82F60B24;
inline constexpr uint32_t kBackPromptText = 0x82F60B28;
inline constexpr uint32_t kModifierSetupList = 0x82F60B48;  // 80 words
inline constexpr uint32_t kQ88Row3Hover = 0x82F60CB4;
inline constexpr uint32_t kModifierAvailable = 0x82F60D70;  // + id, bytes
inline constexpr uint32_t kQ88Row2Hover = 0x82F60DD0;
inline constexpr uint32_t kPromptSecondText = 0x82F60DD4;
inline constexpr uint32_t kQ88Row4Hover = 0x82F60F00;
inline constexpr uint32_t kPromptFirstText = 0x82F60F28;
inline constexpr uint32_t kStageObjectives = 0x82F60F48;
inline constexpr uint32_t kScreenTicks = 0x82F60F90;
inline constexpr uint32_t kMenuAltChosen = 0x82F60F94;
inline constexpr uint32_t kMenuConfirmed = 0x82F60F98;
inline constexpr uint32_t kMenuBackChosen = 0x82F60F9C;
inline constexpr uint32_t kPointerOnPrompt1 = 0x82F60FA0;
inline constexpr uint32_t kPointerOnPrompt2 = 0x82F60FA4;
inline constexpr uint32_t kBackHighlight = 0x82F60FA8;
inline constexpr uint32_t kScreen06CursorPoint = 0x82F60FAC;
inline constexpr uint32_t kScreen11WordB = 0x82F60FC8;
inline constexpr uint32_t kScreen06Word = 0x82F60FCC;
// kQuitToFrontEnd (0x82F60FD0) is the in-game menu's word.
inline constexpr uint32_t kScreenHistory = 0x82F60FD8;  // 15 words, oldest first, 0 ends
inline constexpr uint32_t kScreenHistoryLength = 15;
inline constexpr uint32_t kBackSteps = 0x82F61014;
inline constexpr uint32_t kBackFallbackScreen = 0x82F61018;
inline constexpr uint32_t kBackReplaceScreen = 0x82F6101C;
inline constexpr uint32_t kFirstScreensWord = 0x82F61024;
inline constexpr uint32_t kFrontEndWord102C = 0x82F6102C;
inline constexpr uint32_t kQ88AltFlag = 0x82F61034;
inline constexpr uint32_t kAnyModifierAvailable = 0x82F61038;
inline constexpr uint32_t kFirstScreenModel = 0x82F61044;
inline constexpr uint32_t kFrontEndModel = 0x82F61048;
inline constexpr uint32_t kShowcaseWords = 0x82F61050;  // five words, and a sixth at +24
inline constexpr uint32_t kPadIndicatorTimer = 0x82F61074;
inline constexpr uint32_t kRowStep = 0x82F61088;
inline constexpr uint32_t kRowHighlighted = 0x82F6108C;
inline constexpr uint32_t kScreen06TextEndA = 0x82F6109C, kScreen06TextEndB = 0x82F610AC;
inline constexpr uint32_t kModifierSetupCount = 0x82F610B4;
inline constexpr uint32_t kLobbyEnterTime = 0x82F610DC;
inline constexpr uint32_t kLastRowY = 0x82F6309C, kLastRowX = 0x82F630A0;
inline constexpr uint32_t kPointerRowOffset = 0x82F630A4;  // s32
inline constexpr uint32_t kCameraOffsetX = 0x82F630A8;     // f32

// --- tables of the image ---
inline constexpr uint32_t kCameraRows = 0x8272B350;  // 12-byte rows of three floats
inline constexpr uint32_t kTitleTextTable = 0x8272B438;  // 12 rows of 20 bytes
// A row of the title screen's text table: DrawTitleScreenText's four words,
// then the text's id.
struct TitleTextRow {
  be<uint32_t> words[4];
  be<uint16_t> text_id;  // +16
  uint8_t pad18[2];
};
static_assert(sizeof(TitleTextRow) == 20);
inline constexpr uint32_t kTitleTextRows = 12;
inline constexpr uint32_t kModeRows = 0x82424AE8;       // 12-byte rows
inline constexpr uint32_t kSetupOptionWords = 0x8272BDF8;  // six 16-bit text ids
inline constexpr uint32_t kUnlockNoticeRow = 0x8272C15C;
inline constexpr uint32_t kReplayStageRow = 0x8272C2D0;
inline constexpr uint32_t kViewLayoutHighlight = 0x8272C2DC;
inline constexpr uint32_t kMenuGridColumnX = 0x8272C320;  // five words
inline constexpr uint32_t kMenuGridRowY = 0x8272C334;     // four words
inline constexpr uint32_t kPromptIconFirst = 0x8272C62C;  // three floats each
inline constexpr uint32_t kPromptIconSecond = 0x8272C638;
inline constexpr uint32_t kCameraOffsetY = 0x8272C644, kCameraOffsetZ = 0x8272C648;
inline constexpr uint32_t kPanelTextureScale = 0x8272C64C, kPanelSlantInset = 0x8272C650;
inline constexpr uint32_t kLobbyColumnSplit = 0x8272C654, kLobbyRowSplit = 0x8272C658;
inline constexpr uint32_t kLobbyGridRight = 0x8272C65C, kLobbyGridBottom = 0x8272C660;
inline constexpr uint32_t kCursorSpeedY = 0x8272C664, kCursorSpeed = 0x8272C668;
inline constexpr uint32_t kStickOuterRadius = 0x8272C66C;  // s32
inline constexpr uint32_t kBackPromptPictureParams = 0x8272C670;
inline constexpr uint32_t kScreen05TextX = 0x8272C67C, kScreen05TextY = 0x8272C680;
inline constexpr uint32_t kModifierRowPictureWord = 0x8272C6A4;

// Texture record pairs of the front-end texture list.
inline constexpr uint32_t kFrontEndTextureTable = 0x83066E18;  // 16-byte records
inline constexpr uint32_t kPanelTexture = 0x83066798;
inline constexpr uint32_t kPadIndicatorTexture = 0x83066F38;
inline constexpr uint32_t kTitlePictureRecord = 0x83066F48;
inline constexpr uint32_t kBackPromptPicture = 0x83066F78;
inline constexpr uint32_t kPortraitRecords = 27;

// Image floats and strings of the menus.
inline constexpr uint32_t kCaptionFixedX = 0x820060D0;  // also the slider origin
inline constexpr uint32_t kCaptionY = 0x820060D4;
inline constexpr uint32_t kMenuCameraZ = 0x820060D8;
inline constexpr uint32_t kBackRegionTop = 0x820060DC;  // the second prompt's band ends here
inline constexpr uint32_t kPromptRegionLeft = 0x820060E0;
inline constexpr uint32_t kSecondPromptTop = 0x820060E4;
inline constexpr uint32_t kViewIconTop = 0x820060C0, kViewIconWidth = 0x820060C8, kViewIconStep = 0x820060CC;
inline constexpr uint32_t kViewLabelY = 0x820061D4, kViewBoxWidth = 0x820061C8, kViewBoxTop = 0x820061CC,
                          kViewBoxBottom = 0x820061D0;
inline constexpr uint32_t kDifficultyHighlightX = 0x820061BC;
// Screen 9's rows where its draw puts them: row r's texts at y 180 + 30r,
// its bar from 178 + 30r to 195 + 30r and its mark at 186 + 30r, where the
// screens before it start the pointer. A row holds the pointer from its
// bar's top down.
inline constexpr int32_t kDifficultyRowPitch = 30, kDifficultyTextTop = 180;
inline constexpr int32_t kDifficultyBarTop = 178, kDifficultyBarBottom = 195, kDifficultyRowMiddle = 186;
inline constexpr float DifficultyRowTop(int32_t row) {
  return static_cast<float>(kDifficultyBarTop + kDifficultyRowPitch * row);
}
inline constexpr uint32_t kResultsHighlightY = 0x820061C0, kResultsHighlightX = 0x820061C4;
inline constexpr uint32_t kVariantHighlightY = 0x820061E8;
inline constexpr uint32_t kScreen05CameraZ = 0x820036E0;
inline constexpr uint32_t kCursorStepScale = 0x82003840;
inline constexpr uint32_t kMenuSourceName = 0x820061A4;  // source-name string of the menu sounds
inline constexpr uint32_t kScreen02TextA = 0x82006138, kScreen02TextB = 0x820060F0;
inline constexpr uint32_t kStageLineSeparator = 0x820061B8;
inline constexpr uint32_t kRowMarkerFormat = 0x82006214;

// Menu sounds and pad masks.
inline constexpr uint32_t kMenuSound = 199;
inline constexpr uint32_t kSelectButtons = 0xA000, kBackButton = 0x4000, kFurtherButton = 0x1000;
inline constexpr uint32_t kMenuModelAsset = 278;

// The list area that the caption opens and the row drawer moves on.
// A vertex of the front end's textured quads: position, colour, texture
// coordinates.
struct QuadVertex {
  be<float> x, y, z;
  be<uint32_t> colour;  // +12
  be<float> u, v;       // +16
};
static_assert(sizeof(QuadVertex) == 24 && offsetof(QuadVertex, u) == 16);

struct MenuListArea {
  be<int32_t> x;            // +0
  be<int32_t> row_y;        // +4
  be<int32_t> row_height;   // +8
  be<int32_t> value_b;      // +12, column width
  be<int32_t> top_y;        // +16
  be<int32_t> value_a;      // +20, value column x
  be<int32_t> row_marker;   // +24, negative = rows not numbered
  be<uint32_t> last_colour;  // +28
  be<int32_t> rows;         // +32, this frame
  be<int32_t> rows_before;  // +36, last frame
};
static_assert(sizeof(MenuListArea) == 40);
inline constexpr uint32_t kMenuListArea = 0x8272B528;

inline MenuListArea& ListArea(uint8_t* base) { return View<MenuListArea>(base, kMenuListArea); }


}  // namespace tb
