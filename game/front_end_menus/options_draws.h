#pragma once
// The draws of the options side of the front end: the options menu (33),
// the controls screen (34), the options page with the PC pages (35) and the
// four information pages (36), with the game data they read.
#include "front_end_menus/front_end_state.h"
#include "tb_pch.h"
#include "image_constants.h"
#include "tb_pch/guest_signature.h"

TB_DECLARE_GUEST_SIGNED(OptionsMenuDraw, 0, void())
TB_DECLARE_GUEST_SIGNED(ControlsScreenDraw, 0, void())
TB_DECLARE_GUEST_SIGNED(OptionsScreenDraw, 0, void())
TB_DECLARE_GUEST_SIGNED(FrontEndScreen36Draw, 0, void())

namespace tb::options {

// The options menu's five text ids, before its selected row, top, spacing
// and text x.
inline constexpr uint32_t kOptionsMenuItems = 0x8272C344;
// The controls screen's five 20-byte rows (label id, four value ids), before
// its selected row and label x, then its value x; these and the volume rows'
// layout words are in the port's block until their image places are known.
inline constexpr uint32_t kControlsRows = kUnplacedBase + 0x72C368;
inline constexpr uint32_t kControlsValueX = kUnplacedBase + 0x72C3D4;
// The options page: seven 16-byte records (label id, three value ids) and
// its layout after the row base and row step.
inline constexpr uint32_t kOptionsTexts = 0x8272C500;
inline constexpr uint32_t kVolumeRowY = kUnplacedBase + 0x72C590;  // two floats, rows 0 and 1
inline constexpr uint32_t kVolumeLabelX = kUnplacedBase + 0x72C598;
inline constexpr uint32_t kVolumeSliderYOffset = kUnplacedBase + 0x72C5A4,
                           kVolumeSliderHeight = kUnplacedBase + 0x72C5A8;

// Game data whose place in the image is not known yet.
inline constexpr uint32_t kLayoutNameTable = kUnplacedBase + 0xF4C000;  // 8 x 4 bytes, 16-bit name id first
inline constexpr uint32_t kDiagramPlacement = kUnplacedBase + 0xF4C020;  // 8 words for the diagram
inline constexpr uint32_t kVolumeFraction = kUnplacedBase + 0xF4C040;   // level to fraction
inline constexpr uint32_t kSliderGrey = kUnplacedBase + 0xF4C044;
inline constexpr uint32_t kSliderFilledAlpha = kUnplacedBase + 0xF4C048;
inline constexpr uint32_t kSliderRestAlpha = kUnplacedBase + 0xF4C04C;
inline constexpr uint32_t kSliderFullScale = kUnplacedBase + 0xF4C050;
inline constexpr uint32_t kInfoPagesTable = kUnplacedBase + 0xF4C060;   // 4 x {title, paragraph 1, paragraph 2}
inline constexpr uint32_t kInfoPagesLayout = kUnplacedBase + 0xF4C090;  // paragraph-2 width, title width
// The pages' title stands at the screens' caption place (kCaptionFixedX,
// kCaptionY, the image's).
inline constexpr uint32_t kInfoParagraphY = kUnplacedBase + 0xF4C0A0;

// The controls screen's label and value columns: its layout record's, or,
// while that reads 0 (a player's data the port has not placed), the
// options menu's x and a column to its right, said once in the log.
float ControlsLabelX(const uint8_t* base);
float ControlsValueX(const uint8_t* base);

}  // namespace tb::options
