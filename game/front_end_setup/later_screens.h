#pragma once
// Handlers of the front-end screens past the solo road: the multiplayer
// set-up entries, the character showcase, the options and controls screens
// with the controller diagram, the multiplayer menu and match start, the LAN
// join screen and the network status messages, the player card and the
// statistics boards, and the online search screens. The dispatcher calls
// them with no arguments unless told.
#include "front_end_setup/front_end_words.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Set-up entries of screens 16 to 21.
TB_DECLARE_GUEST_SIGNED(CharacterSelectEnter, 0x820EF2E0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen17Enter, 0x820EF548, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen18Enter, 0x820EF610, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen19Enter, 0x820EF6F8, void())
TB_DECLARE_GUEST_SIGNED(Screens20And32Enter, 0x820EEFC8, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen21Enter, 0x820EF488, void())
// (character) -> 1 when a set-up player holds it.
TB_DECLARE_GUEST_SIGNED(CharacterTaken, 0x820EF170, uint32_t(int32_t))
// (character) -> 1 when a confirmed player has it as character and appearance.
TB_DECLARE_GUEST_SIGNED(CharacterPairTaken, 0x820EF228, uint32_t(int32_t))

// The character showcase, screen 25.
TB_DECLARE_GUEST_SIGNED(FrontEndScreen25Enter, 0x820EF8C8, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen25Leave, 0x820EFF48, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen25Draw, 0x820EFF90, void())

// Options menu (33), controls (34), options page (35), four pages (36).
TB_DECLARE_GUEST_SIGNED(OptionsMenuEnter, 0x820F11A8, void())
TB_DECLARE_GUEST_SIGNED(OptionsMenuUpdate, 0x820F1248, void())  // also known as AchievementsScreenUpdate
TB_DECLARE_GUEST_SIGNED(ControlsScreenUpdate, 0x820F15B8, void())
// (layout, second overlay form, three unread words, body colour, stick
// colour, overlay colour, font, an unread word, label colour; f1 x, f2 y, f3
// scale, f4 text scale): the controller picture with its labels. The font
// and the label colour are stack positions 9 and 11.
TB_DECLARE_GUEST_SIGNED(DrawControlLayoutDiagram, 0x820F1928,
                        void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                             uint32_t, uint32_t, float, float, float, float))
TB_DECLARE_GUEST_SIGNED(OptionsScreenUpdate, 0x820F1DA8, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen36Update, 0x820F2318, void())

// Multiplayer menu (27), host or join (28), match start of screen 29.
TB_DECLARE_GUEST_SIGNED(MultiplayerMenuUpdate, 0x820F2680, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen28Update, 0x820F2A50, void())
TB_DECLARE_GUEST_SIGNED(PrepareNetworkMatchStart, 0x820F2948, void())

// LAN join (30) and the network status texts.
TB_DECLARE_GUEST_SIGNED(LanJoinUpdate, 0x820F3310, void())
// (status code) -> text id.
TB_DECLARE_GUEST_SIGNED(StatusTextId, 0x820F31C8, uint32_t(uint32_t))
// () -> the event flag whose status the network screens show.
TB_DECLARE_GUEST_SIGNED(FirstSelectableNetEntry, 0x820F3130, uint32_t())
TB_DECLARE_GUEST_SIGNED(PostNetworkStatusMessages, 0x820F4610, void())

// Player card (37), statistics boards (44, 45).
TB_DECLARE_GUEST_SIGNED(PlayerCardEnter, 0x820F25E0, void())
TB_DECLARE_GUEST_SIGNED(GamerCardScreenEnter, 0x820F4B78, void())
TB_DECLARE_GUEST_SIGNED(GamerCardScreenUpdate, 0x820F4E70, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen45Enter, 0x820F4960, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen45Update, 0x820F49C0, void())
TB_DECLARE_GUEST_SIGNED(GamerCardNextView, 0x820F4C20, void())
TB_DECLARE_GUEST_SIGNED(GamerCardNextBoard, 0x820F4CA8, void())
TB_DECLARE_GUEST_SIGNED(GamerCardNextVariant, 0x820F4DE0, void())
TB_DECLARE_GUEST_SIGNED(GamerCardPageUp, 0x820F4D90, void())
TB_DECLARE_GUEST_SIGNED(GamerCardPageDown, 0x820F4D38, void())
// () -> leading non-empty rows of the kind's board, at most 101.
TB_DECLARE_GUEST_SIGNED(GamerCardRowCount, 0x820F4750, uint32_t())
// (result record, task slot, success byte): the read's completion.
TB_DECLARE_GUEST_SIGNED(GamerCardReadDone, 0x820F47B0, void(uint32_t, uint32_t, uint32_t))

// Online screens 38 to 42 and their searches.
TB_DECLARE_GUEST_SIGNED(FrontEndScreen38Update, 0x820F36A0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen39Update, 0x820F38A0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen40Update, 0x820F3D18, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen41Update, 0x820F40F0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen42Update, 0x820F4388, void())
TB_DECLARE_GUEST_SIGNED(StartSessionSearch, 0x820F3C08, void())
TB_DECLARE_GUEST_SIGNED(StartQuickSearch, 0x820F4040, void())

namespace tb {

// --- set-up words (four words a player where told) ---
inline constexpr uint32_t kPlayerAppearance = 0x8272B3FC;  // four
inline constexpr uint32_t kCharacterBrowse = 0x82F60C8C;   // four
inline constexpr uint32_t kCharacterBrowseShown = 0x82F60F4C;
inline constexpr uint32_t kSetupPlayerHasChosen = 0x82F60F08;
inline constexpr uint32_t kSetupPlayerConfirmed = 0x82F60F30;
inline constexpr uint32_t kSetupPlayerConfirmFrames = 0x82F60B38;
inline constexpr uint32_t kSetupPlayerStickHeld = 0x82F60AC8;
inline constexpr uint32_t kSetupPlayerStickFree = 0x82F60F60;
inline constexpr uint32_t kSetupReadyFrames = 0x82F61078;
inline constexpr uint32_t kControlSetupRow = 0x82F60E2C;  // four
inline constexpr uint32_t kScreen19Highlight = 0x8272C2F8;
inline constexpr uint32_t kScreen21OptionBits = 0x82F60DC8;
inline constexpr uint32_t kScreen21BlinkCounter = 0x82F610C4;
inline constexpr uint32_t kSetupPlayers = 4;
inline constexpr uint32_t kOfferedCharacters = 8;
inline constexpr uint32_t kAllCharactersOffered = 64;

// --- the showcase ---
inline constexpr uint32_t kShowcaseStep = kShowcaseWords;
inline constexpr uint32_t kShowcasePose = kShowcaseWords + 4;
inline constexpr uint32_t kShowcasePoseCount = kShowcaseWords + 8;
inline constexpr uint32_t kShowcaseModel = kShowcaseWords + 12;
inline constexpr uint32_t kShowcaseItemModel = kShowcaseWords + 16;
inline constexpr uint32_t kShowcaseHead = 0x82F61064;
inline constexpr uint32_t kShowcaseFromStage = kShowcaseWords + 24;
inline constexpr uint32_t kShowcaseSequence = 0x8272BEA0;  // 20-byte rows
inline constexpr uint32_t kShowcasePoseList = 0x8272C160;  // 16-byte entries, a negative word ends
// Camera words: angle A, distance B, height C (start, end, current).
inline constexpr uint32_t kShowA0 = 0x82F60AF8, kShowA1 = 0x82F60F5C, kShowA = 0x82F60B10;
inline constexpr uint32_t kShowB0 = 0x82F60AFC, kShowB1 = 0x82F60F2C, kShowB = 0x82F60C9C;
inline constexpr uint32_t kShowC0 = 0x82F60F24, kShowC1 = 0x82F60CB0, kShowC = 0x82F60DC4;
inline constexpr uint32_t kShowFirstFrame = 0x82F60B00;
inline constexpr uint32_t kShowTarget = 0x82F60B2C;       // three floats each
inline constexpr uint32_t kShowTargetVelocity = 0x82F60E3C;
inline constexpr uint32_t kShowTargetStep = 0x82F60B14;
inline constexpr uint32_t kShowLookVelocity = 0x82F60ADC;
inline constexpr uint32_t kShowLookOffset = 0x82F60CA0;
inline constexpr uint32_t kConst61D8 = 0x820061D8, kConst61DC = 0x820061DC;
inline constexpr uint32_t kConst61E0 = 0x820061E0, kConst61E4 = 0x820061E4;
inline constexpr uint32_t kShowcaseTicks = 180;

// --- options menu, controls, options page, four pages ---
inline constexpr uint32_t kOptionsMenuHighlight = 0x8272C358;
inline constexpr uint32_t kOptionsMenuTop = 0x8272C35C, kOptionsMenuRowHeight = 0x8272C360;
inline constexpr uint32_t kOptionsMenuX = 0x8272C364;
inline constexpr uint32_t kControlsHighlight = 0x8272C3CC;
inline constexpr uint32_t kControlsMenuTop = 0x8272C3D8, kControlsRowHeight = 0x8272C3DC;
inline constexpr uint32_t kControlLabelTable = 0x8272C3E0;  // 28-byte entries
// A label of the controls diagram.
struct ControlLabel {
  be<uint32_t> text_id;
  uint8_t unknown4[4];
  be<int32_t> icon;   // +8, negative none
  be<float> x, y;     // +12, kept from the label before when x is the no-position value
  be<float> wrap;     // +20
  be<uint32_t> mode;  // +24
};
static_assert(sizeof(ControlLabel) == 28 && offsetof(ControlLabel, x) == 12 && offsetof(ControlLabel, mode) == 24);
inline constexpr uint32_t kControlLabelCount = 0x8272C4F8;
inline constexpr uint32_t kDiagramIconHeight = 0x8272C684, kDiagramIconWidth = 0x8272C688;
inline constexpr uint32_t kStickPositionB = 0x8272C68C, kStickPositionA = 0x8272C694;  // x, y
inline constexpr uint32_t kOptionsRow = 0x8272C4FC;
inline constexpr uint32_t kOptionValueX = 0x8272C584;  // the option rows' values, right of their labels
inline constexpr uint32_t kOptionRowsTop = 0x8272C588, kOptionRowHeight = 0x8272C58C;
inline constexpr uint32_t kOptionRow0Bottom = 0x8272C594;
inline constexpr uint32_t kSliderLeft = 0x8272C59C, kSliderWidth = 0x8272C5A0;
inline constexpr uint32_t kVolumeScale = 0x820061EC;
inline constexpr uint32_t kScreen36Page = 0x82F610C8;

// --- multiplayer menu and match start ---
inline constexpr uint32_t kMultiplayerMenuHighlight = 0x8272C610;
inline constexpr uint32_t kMultiplayerMenuTop = 0x8272C69C;
inline constexpr uint32_t kHostJoinHighlight = 0x8272BE05;  // byte
inline constexpr uint32_t kHostJoinMenuTop = 0x8272C6A0;
inline constexpr uint32_t kHostingChosen = 0x82F61022;  // byte
inline constexpr uint32_t kSetupPlayerCount = 0x82F61080;
inline constexpr uint32_t kMatchStartState = 0x82F60F1C;

// --- LAN join and status messages ---
inline constexpr uint32_t kLanJoinState = 0x82F610D4, kLanJoinDetail = 0x82F610D8;
inline constexpr uint32_t kLanJoinHighlight = 0x8272C614;
inline constexpr uint32_t kLanJoinListTop = 0x8272C6A8;
inline constexpr uint32_t kLanRowBottom = 0x820061F0;  // also row 0's top on screen 44
inline constexpr uint32_t kStatusMessagePending = 0x82F610E9;  // byte
inline constexpr uint32_t kStatusMessageCode = 0x82F610F4;
inline constexpr uint32_t kLanListedGames = 9;
inline constexpr uint32_t kNetEventFlags = 20;

// --- player card and statistics boards ---
inline constexpr uint32_t kPlayerCardObject = 0x82F610CC;
inline constexpr uint32_t kPlayerCardWordA = 0x8272C5E0, kPlayerCardWordB = 0x8272C5E4;
inline constexpr uint32_t kPlayerCardCharacter = 0x8272C5E8;
inline constexpr uint32_t kGamerCardView = 0x8272C624;
inline constexpr uint32_t kGamerCardRequest = 0x8272C628;
inline constexpr uint32_t kGamerCardResultsReady = 0x82F610EA;  // byte
inline constexpr uint32_t kGamerCardKind = 0x82F610F8;
inline constexpr uint32_t kGamerCardFirstRow = 0x82F610FC;
inline constexpr uint32_t kGamerCardRowsA = 0x82F61100, kGamerCardRowsB = 0x82F620C8;
inline constexpr uint32_t kGamerCardRows = 101, kGamerCardRowSize = 40;
inline constexpr uint32_t kGamerCardClearBytes = 4001;  // 100 rows and one byte
inline constexpr uint32_t kGamerCardBoard = 0x82F63090, kGamerCardVariant = 0x82F63094;
inline constexpr uint32_t kGamerCardHot = 0x82F63098;
inline constexpr uint32_t kGamerCardMenuTop = 0x8272C6BC;
// Hit-test floats of screen 44's header bands and row tops.
inline constexpr uint32_t kConst3BF0 = 0x82003BF0, kConst620C = 0x8200620C, kConst3DE4 = 0x82003DE4;
inline constexpr uint32_t kConst6208 = 0x82006208, kConst6210 = 0x82006210, kConst6204 = 0x82006204;
inline constexpr uint32_t kConst6200 = 0x82006200, kConst61FC = 0x820061FC, kConst61F8 = 0x820061F8;
inline constexpr uint32_t kConst61F4 = 0x820061F4;

// --- online screens ---
inline constexpr uint32_t kOnlineMenuHighlight = 0x82F610E0;
inline constexpr uint32_t kOnlineMenuTop = 0x8272C6AC;
inline constexpr uint32_t kSearchSetupTop = 0x8272C6B0;
inline constexpr uint32_t kSearchRowHighlights[6] = {0x82F61093, 0x82F610E6, 0x82F610E4,
                                                     0x82F610E7, 0x82F610E5, 0x82F610E8};
inline constexpr uint32_t kSearchOptionByte = 0x82F61092;
inline constexpr uint32_t kSessionSearchState = 0x82F610EC, kQuickSearchState = 0x82F610F0;
inline constexpr uint32_t kSearchResultHighlight = 0x8272C618;
inline constexpr uint32_t kSearchResultTop = 0x8272C6B4;
inline constexpr uint32_t kYesNoTop = 0x8272C6B8;
inline constexpr uint32_t kSearchSetupWord = 0x8272B41C;
inline constexpr uint32_t kSearchSkipB = 0x8272BE04, kSearchSkipA = 0x8272B3BE, kSearchSkipC = 0x8272B3BF;
inline constexpr uint32_t kSearchResultsAsked = 10;

}  // namespace tb
