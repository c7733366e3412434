#pragma once
// The debug menu: a tree of pages built once at start-up, opened with a key,
// driven by the menu's pad while it holds the game still, drawn over the
// frame. Every item starts with the operations table of its kind (Draw,
// Activate, Update), which lies in the image and is called by address.
#include <cstdint>

#include "tb_pch.h"
#include "net_core/net_core.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// State words of the menu.
inline constexpr uint32_t kDebugMenuMessageTitle = 0x82F0CB60;  // 20 16-bit units
inline constexpr uint32_t kDebugMenuMessageLink = 0x82F0CB88;
inline constexpr uint32_t kDebugMenuMessagePage = 0x82F0CB8C;
inline constexpr uint32_t kDebugMenuRoot = 0x82F0CB90;
inline constexpr uint32_t kDebugMenuCurrentPage = 0x82F0CB94;
inline constexpr uint32_t kDebugMenuOpenByte = 0x82F0CB98;
inline constexpr uint32_t kDebugMenuSoundId = 0x82F0CB9C;    // s32
inline constexpr uint32_t kDebugMenuStatusText = 0x82F0CBA8;  // 16-bit text, 0 none
inline constexpr uint32_t kDebugMenuStatusTime = 0x82F0CBAC;  // float
inline constexpr uint32_t kDebugMenuMessageCount = 0x82F0CBB0;
inline constexpr uint32_t kDebugMenuFloatText = 0x82F0CBB4;    // 20 units each
inline constexpr uint32_t kDebugMenuByteText = 0x82F0CBDC;
inline constexpr uint32_t kDebugMenuIntText = 0x82F0CC04;
inline constexpr uint32_t kDebugMenuStatusBuffer = 0x82F0CC30;  // 50 units
inline constexpr uint32_t kDebugMenuPad = 0x82420230;
inline constexpr uint32_t kDebugMenuCursorColour = 0x82420264;  // 0xRRGGBBAA
inline constexpr uint32_t kDebugMenuItemColour = 0x82420268;
inline constexpr uint32_t kDebugMenuFloatRate = 0x8242026C;  // float rate factors
inline constexpr uint32_t kDebugMenuByteRate = 0x82420270;
inline constexpr uint32_t kDebugMenuIntRate = 0x82420274;
inline constexpr uint32_t kDebugMenuRepeatDelay = 0x82420278;  // frames
inline constexpr uint32_t kDebugMenuFirstDelay = 0x8242027C;

// Game words that items change.
inline constexpr uint32_t kBodyOverrideRow = 0x8272620C;  // s32, -1 none
inline constexpr uint32_t kNetDebugSwitchC = 0x83077179;
// Texture records of the on and off boxes.
inline constexpr uint32_t kCheckBoxOffTexture = 0x83066E48;
inline constexpr uint32_t kCheckBoxOnTexture = 0x83066E58;

// Image values of the menu.
inline constexpr uint32_t kDebugMenuStickLow = 0x82000C24;       // T-, float
inline constexpr uint32_t kDebugMenuTitleFormat = 0x82000B98;    // 16-bit, one integer
inline constexpr uint32_t kDebugMenuSoundNumberFormat = 0x82000BF8;
inline constexpr uint32_t kDebugMenuSoundSource = 0x82000C10;    // source name of played sounds
inline constexpr uint32_t kDebugMenuMessageTitleText = 0x82000D44;

// Operations tables of the kinds.
inline constexpr uint32_t kMessageItemOps = 0x82000AC8;
inline constexpr uint32_t kCallbackItemOps = 0x82000AE0;
inline constexpr uint32_t kModifierItemOps = 0x82000AEC;
inline constexpr uint32_t kPlaySoundOps = 0x82000AF8;
inline constexpr uint32_t kSoundStepOps = 0x82000B04;
inline constexpr uint32_t kStageStepOps = 0x82000B10;
inline constexpr uint32_t kFreeCameraOps = 0x82000B1C;
inline constexpr uint32_t kLinkItemOps = 0x82000B28;
inline constexpr uint32_t kBodyItemOps = 0x82000B34;
inline constexpr uint32_t kModelItemOps = 0x82000B40;
inline constexpr uint32_t kCompleteAllOps = 0x82000B58;
inline constexpr uint32_t kCompleteNextOps = 0x82000B64;
inline constexpr uint32_t kRestartAudioOps = 0x82000B70;
inline constexpr uint32_t kToggleItemOps = 0x82000BBC;
inline constexpr uint32_t kFloatItemOps = 0x82000BC8;
inline constexpr uint32_t kByteItemOps = 0x82000BDC;
inline constexpr uint32_t kIntItemOps = 0x82000BE8;

// Entries of an operations table: guest code addresses.
inline constexpr uint32_t kOpDraw = 0;
inline constexpr uint32_t kOpActivate = 4;
inline constexpr uint32_t kOpUpdate = 8;

inline constexpr uint32_t kDebugMenuLabelUnits = 20;  // the body, model and title buffers
inline constexpr uint32_t kDebugMenuValueUnits = 20;
inline constexpr uint32_t kDebugMenuStatusUnits = 50;
inline constexpr uint32_t kDebugMenuButtonBack = 0x4000;
inline constexpr uint32_t kDebugMenuButtonActivate = 0x8000;
inline constexpr int32_t kDebugMenuPageJump = 31;

struct DebugMenuPage {
  be<uint32_t> title;   // 16-bit text
  be<uint32_t> top;
  be<uint32_t> bottom;
  be<uint32_t> cursor;  // 0 on an empty page
  be<uint32_t> back;    // the page this one was entered from, 0 none
  be<int32_t> countdown;
  be<uint32_t> unused;
};
static_assert(sizeof(DebugMenuPage) == 28 && offsetof(DebugMenuPage, back) == 16);

struct DebugMenuItem {
  be<uint32_t> operations;
  be<uint32_t> label;  // 16-bit text
  be<uint32_t> below;
  be<uint32_t> above;
};
static_assert(sizeof(DebugMenuItem) == 16);

struct DebugMenuLinkItem {
  DebugMenuItem head;
  be<uint32_t> target;  // a DebugMenuPage
};
struct DebugMenuModifierItem {
  DebugMenuItem head;
  be<uint32_t> code;
};
struct DebugMenuToggleItem {
  DebugMenuItem head;
  be<uint32_t> flag;  // a byte
};
struct DebugMenuStepItem {
  DebugMenuItem head;
  be<int32_t> step;
};
struct DebugMenuCallbackItem {
  DebugMenuItem head;
  uint8_t state;
  uint8_t pad[3];
  be<uint32_t> on;   // routines called with the item
  be<uint32_t> off;
};
static_assert(sizeof(DebugMenuCallbackItem) == 28);

struct DebugMenuFloatItem {
  DebugMenuItem head;
  be<uint32_t> variable;
  be<float> step;
  be<float> accumulator;
  be<float> lower;
  be<float> upper;
  be<uint32_t> format;  // 16-bit
};
static_assert(sizeof(DebugMenuFloatItem) == 40);

struct DebugMenuIntItem {
  DebugMenuItem head;
  be<uint32_t> variable;
  be<int32_t> step;
  be<float> accumulator;
  be<int32_t> lower;
  be<int32_t> upper;
  be<uint32_t> format;
};
static_assert(sizeof(DebugMenuIntItem) == 40);

struct DebugMenuByteItem {
  DebugMenuItem head;
  be<uint32_t> variable;
  uint8_t step;
  uint8_t pad0[3];
  be<float> accumulator;
  uint8_t lower;
  uint8_t upper;
  uint8_t pad1[2];
  be<uint32_t> format;
};
static_assert(sizeof(DebugMenuByteItem) == 36 && offsetof(DebugMenuByteItem, upper) == 29);

// Body and model items: a label buffer of their own and a table row.
struct DebugMenuRowItem {
  DebugMenuItem head;
  be<uint16_t> label_buffer[kDebugMenuLabelUnits];
  be<int32_t> row;
};
static_assert(sizeof(DebugMenuRowItem) == 60 && offsetof(DebugMenuRowItem, row) == 56);

// Set by an item operation that closes the menu from inside the input step,
// so the step does not put the open byte back.
inline bool g_debug_menu_closed_by_item = false;

// Binds the kinds' Activate and Update routines at the addresses the
// image's operations tables hold, where no function answers yet.
void BindDebugMenuOperations(uint8_t* base);

}  // namespace tb

// Navigation. (pad, open byte); () -> the open byte, which hides pad presses
// from the game while the menu is open (the pads and the set-up screens ask
// it through their upper interfaces); () -> 1 while the open menu holds the
// game still.
TB_DECLARE_GUEST_SIGNED(DebugMenuSetOpen, 0x82091FA0, void(uint32_t, uint8_t))
TB_DECLARE_GUEST_SIGNED(DebugMenuIsOpen, 0x82091FB8, uint32_t())
TB_DECLARE_GUEST_SIGNED(DebugMenuPausesGame, 0x82091FC8, uint32_t())
// (): the frame step of the open menu.
TB_DECLARE_GUEST_SIGNED(DebugMenuUpdate, 0x820960F8, void())
// (page): stick, buttons and the cursor item's operations.
TB_DECLARE_GUEST_SIGNED(DebugMenuInput, 0x82093258, void(uint32_t))

// The tree. (): built once at start-up.
TB_DECLARE_GUEST_SIGNED(DebugMenuBuild, 0x82093478, void())
// (60-byte block, body row) -> the item.
TB_DECLARE_GUEST_SIGNED(DebugMenuBodyItemInit, 0x820918F0, uint32_t(uint32_t, int32_t))
// (page, item): linked in label order.
TB_DECLARE_GUEST_SIGNED(DebugMenuPageInsertSorted, 0x82091DA0, void(uint32_t, uint32_t))

// Drawing. (): the current page and the status text; (page).
TB_DECLARE_GUEST_SIGNED(DebugMenuDraw, 0x82092030, void())
TB_DECLARE_GUEST_SIGNED(DebugMenuDrawPage, 0x82091E60, void(uint32_t))
// Draw operations: (item, colour, f1 x, f2 y).
TB_DECLARE_GUEST(DebugMenuDrawLine, 0x82091518)
TB_DECLARE_GUEST(DebugMenuItemDrawLabel, 0x82091D90)
TB_DECLARE_GUEST(DebugMenuItemDrawLabelSized, 0x820915A8)
TB_DECLARE_GUEST(DebugMenuCallbackItemDraw, 0x82091658)
TB_DECLARE_GUEST(DebugMenuToggleItemDraw, 0x820921E8)
TB_DECLARE_GUEST(DebugMenuModifierItemDraw, 0x82091770)
TB_DECLARE_GUEST(DebugMenuBodyItemDraw, 0x820919A0)
TB_DECLARE_GUEST(DebugMenuModelItemDraw, 0x82091AA8)
TB_DECLARE_GUEST(DebugMenuIntItemDraw, 0x82093028)
TB_DECLARE_GUEST(DebugMenuFloatItemDraw, 0x82092618)
TB_DECLARE_GUEST(DebugMenuByteItemDraw, 0x82092B40)

// Value items: (item).
TB_DECLARE_GUEST_SIGNED(DebugMenuFloatItemUpdate, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(DebugMenuFloatItemActivate, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(DebugMenuIntItemUpdate, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(DebugMenuIntItemActivate, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(DebugMenuByteItemUpdate, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(DebugMenuByteItemActivate, 0, void(uint32_t))

// Actions: (item).
TB_DECLARE_GUEST_SIGNED(DebugMenuItemNoUpdate, 0, void())
TB_DECLARE_GUEST_SIGNED(DebugMenuToggleItemActivate, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(DebugMenuCallbackItemActivate, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(DebugMenuLinkItemActivate, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(DebugMenuModifierItemActivate, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(DebugMenuBodyItemActivate, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(DebugMenuModelItemActivate, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(DebugMenuSoundStep, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(DebugMenuStageStep, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(DebugMenuPlaySelectedSound, 0, void())
TB_DECLARE_GUEST_SIGNED(DebugMenuCompleteAllStages, 0, void())
TB_DECLARE_GUEST_SIGNED(DebugMenuCompleteNextStage, 0, void())
TB_DECLARE_GUEST_SIGNED(DebugMenuToggleFreeCamera, 0x820918B0, void())
TB_DECLARE_GUEST_SIGNED(DebugMenuRestartAudio, 0, void())
// (sound id): the sound's name, or its number, as the status text.
TB_DECLARE_GUEST_SIGNED(DebugMenuShowSoundName, 0, void(int32_t))
// Switch routines of the callback items: (item, ignored).
TB_DECLARE_GUEST_SIGNED(NetDebugSwitchAOn, 0x82092188, void())
TB_DECLARE_GUEST_SIGNED(NetDebugSwitchAOff, 0x82092198, void())
TB_DECLARE_GUEST_SIGNED(NetDebugSwitchCOn, 0x820921A8, void())
TB_DECLARE_GUEST_SIGNED(NetDebugSwitchCOff, 0x820921B8, void())
TB_DECLARE_GUEST_SIGNED(NetDebugSwitchBOn, 0x820921C8, void())
TB_DECLARE_GUEST_SIGNED(NetDebugSwitchBOff, 0x820921D8, void())
