#pragma once
// Constants of the image that several subsystems read, each named here once
// and read through ImageFloat and its kin where the game reads it. The image
// pools its literals, so one float serves many unrelated purposes: a name
// says its value where that is known (kImageHalf, kFullTurnRadians) and
// otherwise its address (kConst3258, as kConstA80 in tb_pch.h).

#include <cstdint>

namespace tb {

// Words and constants the game keeps in its image at places nothing tells
// live in a block of the port's own outside the image, at their offset in
// the image, so no guess reads or writes the player's copy. The constants
// among them read 0 until their place is known; tests write what they need.
inline constexpr uint32_t kUnplacedBase = 0x91000000;

inline constexpr uint32_t kConst918 = 0x82000918;
inline constexpr uint32_t kConst45B8 = 0x820045B8;
inline constexpr uint32_t kConst45BC = 0x820045BC;
inline constexpr uint32_t kConst6F34 = 0x82006F34;
inline constexpr uint32_t kConst91E = 0x8200091E;
inline constexpr uint32_t kImageHalf = 0x82000A84;
inline constexpr uint32_t kConstA88 = 0x82000A88;
inline constexpr uint32_t kConstA8C = 0x82000A8C;
inline constexpr uint32_t kConstA90 = 0x82000A90;
inline constexpr uint32_t kConstAA0 = 0x82000AA0;
inline constexpr uint32_t kConstAA8 = 0x82000AA8;  // f64
inline constexpr uint32_t kConstAC0 = 0x82000AC0;
inline constexpr uint32_t kConstADC = 0x82000ADC;
inline constexpr uint32_t kConstB7C = 0x82000B7C;
inline constexpr uint32_t kConstB80 = 0x82000B80;
inline constexpr uint32_t kConstB84 = 0x82000B84;
inline constexpr uint32_t kConstB8C = 0x82000B8C;
inline constexpr uint32_t kConstB90 = 0x82000B90;
inline constexpr uint32_t kConstB94 = 0x82000B94;
inline constexpr uint32_t kConstBD4 = 0x82000BD4;
inline constexpr uint32_t kConstBD8 = 0x82000BD8;
inline constexpr uint32_t kImageTwo = 0x82000BF4;
inline constexpr uint32_t kConstC28 = 0x82000C28;
inline constexpr uint32_t kConstCDC = 0x82000CDC;
inline constexpr uint32_t kConstE18 = 0x82000E18;
inline constexpr uint32_t kConstF40 = 0x82000F40;
inline constexpr uint32_t kImageThree = 0x82000F44;
inline constexpr uint32_t kConst19B0 = 0x820019B0;
inline constexpr uint32_t kImageMinusOne = 0x820019B4;
inline constexpr uint32_t kConst19B8 = 0x820019B8;
inline constexpr uint32_t kFullTurnRadians = 0x820019BC;
inline constexpr uint32_t kImageByteToUnit = 0x820019C0;  // float
inline constexpr uint32_t kConst19C4 = 0x820019C4;
inline constexpr uint32_t kConst2EC8 = 0x82002EC8;
inline constexpr uint32_t kImageHalfPi = 0x82002ECC;
inline constexpr uint32_t kConst2EE8 = 0x82002EE8;
inline constexpr uint32_t kConst2EF4 = 0x82002EF4;
inline constexpr uint32_t kConst2EF8 = 0x82002EF8;
inline constexpr uint32_t kConst2FF0 = 0x82002FF0;
inline constexpr uint32_t kConst3074 = 0x82003074;
inline constexpr uint32_t kConst30A0 = 0x820030A0;
inline constexpr uint32_t kConst30B0 = 0x820030B0;
inline constexpr uint32_t kConst30B4 = 0x820030B4;
inline constexpr uint32_t kConst3254 = 0x82003254;
inline constexpr uint32_t kConst3258 = 0x82003258;
inline constexpr uint32_t kConst325C = 0x8200325C;
inline constexpr uint32_t kImageOneAndHalf = 0x82003260;
inline constexpr uint32_t kConst3264 = 0x82003264;
inline constexpr uint32_t kConst367C = 0x8200367C;
inline constexpr uint32_t kConst3680 = 0x82003680;
inline constexpr uint32_t kConst3688 = 0x82003688;
inline constexpr uint32_t kConst368C = 0x8200368C;
inline constexpr uint32_t kConst3690 = 0x82003690;
inline constexpr uint32_t kConst3698 = 0x82003698;
inline constexpr uint32_t kDegreesToRadians = 0x8200369C;
inline constexpr uint32_t kConst36A8 = 0x820036A8;
inline constexpr uint32_t kConst36BC = 0x820036BC;
inline constexpr uint32_t kConst36C0 = 0x820036C0;
inline constexpr uint32_t kFullTurnDegrees = 0x820036C4;
inline constexpr uint32_t kConst36C8 = 0x820036C8;
inline constexpr uint32_t kConst36CC = 0x820036CC;
inline constexpr uint32_t kHalfTurn = 0x820036D0;
inline constexpr uint32_t kThreeQuarterTurn = 0x820036D4;
inline constexpr uint32_t kConst36D8 = 0x820036D8;
inline constexpr uint32_t kConst36DC = 0x820036DC;
inline constexpr uint32_t kConst36E8 = 0x820036E8;
inline constexpr uint32_t kConst36F0 = 0x820036F0;
inline constexpr uint32_t kConst36F4 = 0x820036F4;
inline constexpr uint32_t kConst3714 = 0x82003714;
inline constexpr uint32_t kConst371C = 0x8200371C;
inline constexpr uint32_t kConst3720 = 0x82003720;
inline constexpr uint32_t kConst3724 = 0x82003724;
inline constexpr uint32_t kConst372C = 0x8200372C;
inline constexpr uint32_t kReversal = 0x820038A0;
inline constexpr uint32_t kSearchRiseLow = 0x82003AFC;
inline constexpr uint32_t kConst3734 = 0x82003734;
inline constexpr uint32_t kConst3748 = 0x82003748;
inline constexpr uint32_t kConst374C = 0x8200374C;
inline constexpr uint32_t kConst3760 = 0x82003760;
inline constexpr uint32_t kConst3764 = 0x82003764;
inline constexpr uint32_t kConst3768 = 0x82003768;
inline constexpr uint32_t kConst3784 = 0x82003784;
inline constexpr uint32_t kConst3788 = 0x82003788;
inline constexpr uint32_t kConst378C = 0x8200378C;
inline constexpr uint32_t kConst37B8 = 0x820037B8;
inline constexpr uint32_t kConst37C8 = 0x820037C8;
inline constexpr uint32_t kConst37D8 = 0x820037D8;
inline constexpr uint32_t kConst37DC = 0x820037DC;
inline constexpr uint32_t kRadiansToDegrees = 0x820037E4;
inline constexpr uint32_t kConst3838 = 0x82003838;
inline constexpr uint32_t kConst383C = 0x8200383C;
inline constexpr uint32_t kConst3864 = 0x82003864;
inline constexpr uint32_t kConst3868 = 0x82003868;
inline constexpr uint32_t kConst386C = 0x8200386C;
inline constexpr uint32_t kConst3894 = 0x82003894;
inline constexpr uint32_t kConst389C = 0x8200389C;
inline constexpr uint32_t kConst3AF8 = 0x82003AF8;
inline constexpr uint32_t kConst3B08 = 0x82003B08;
inline constexpr uint32_t kConst3B10 = 0x82003B10;
inline constexpr uint32_t kConst3B20 = 0x82003B20;
inline constexpr uint32_t kConst3B24 = 0x82003B24;
inline constexpr uint32_t kConst3B30 = 0x82003B30;
inline constexpr uint32_t kConst3B40 = 0x82003B40;
inline constexpr uint32_t kConst3B44 = 0x82003B44;
inline constexpr uint32_t kConst3BD0 = 0x82003BD0;
inline constexpr uint32_t kConst3BE0 = 0x82003BE0;
inline constexpr uint32_t kConst3C10 = 0x82003C10;
inline constexpr uint32_t kConst3C44 = 0x82003C44;
inline constexpr uint32_t kConst3C48 = 0x82003C48;
inline constexpr uint32_t kConst3C64 = 0x82003C64;
inline constexpr uint32_t kConst3C6C = 0x82003C6C;
inline constexpr uint32_t kConst3C70 = 0x82003C70;
inline constexpr uint32_t kConst3C74 = 0x82003C74;
inline constexpr uint32_t kConst3C78 = 0x82003C78;
inline constexpr uint32_t kConst3C7C = 0x82003C7C;
inline constexpr uint32_t kConst3C80 = 0x82003C80;
inline constexpr uint32_t kConst3CA8 = 0x82003CA8;
inline constexpr uint32_t kConst3CB4 = 0x82003CB4;
inline constexpr uint32_t kConst3CC8 = 0x82003CC8;
inline constexpr uint32_t kConst3CDC = 0x82003CDC;
inline constexpr uint32_t kConst3CFC = 0x82003CFC;
inline constexpr uint32_t kConst3D04 = 0x82003D04;
inline constexpr uint32_t kConst3D40 = 0x82003D40;
inline constexpr uint32_t kConst3D44 = 0x82003D44;
inline constexpr uint32_t kConst3F0C = 0x82003F0C;
inline constexpr uint32_t kConst3F14 = 0x82003F14;
inline constexpr uint32_t kConst3F1C = 0x82003F1C;
inline constexpr uint32_t kConst3F34 = 0x82003F34;
inline constexpr uint32_t kConst4074 = 0x82004074;
inline constexpr uint32_t kConst40DC = 0x820040DC;
inline constexpr uint32_t kConst414C = 0x8200414C;
inline constexpr uint32_t kConst4180 = kUnplacedBase + 0x4180;
inline constexpr uint32_t kConst4184 = kUnplacedBase + 0x4184;
inline constexpr uint32_t kConst4188 = kUnplacedBase + 0x4188;
inline constexpr uint32_t kConst4544 = 0x82004544;
inline constexpr uint32_t kConst4548 = 0x82004548;
inline constexpr uint32_t kConst4558 = 0x82004558;
inline constexpr uint32_t kConst4564 = 0x82004564;
inline constexpr uint32_t kConst456C = 0x8200456C;
inline constexpr uint32_t kConst4570 = 0x82004570;
inline constexpr uint32_t kConst45C8 = 0x820045C8;
inline constexpr uint32_t kConst45D0 = 0x820045D0;
inline constexpr uint32_t kConst6470 = 0x82006470;
inline constexpr uint32_t kConst6484 = 0x82006484;
inline constexpr uint32_t kConst6774 = 0x82006774;
inline constexpr uint32_t kConst6F40 = 0x82006F40;
inline constexpr uint32_t kConst6F44 = 0x82006F44;
inline constexpr uint32_t kConst16114 = 0x82016114;
// The word the game stores for "no id" in network ids and references.
inline constexpr uint32_t kInvalidIdWord = 0x82019A28;
inline constexpr uint32_t kConst62C34 = 0x82062C34;
inline constexpr uint32_t kConst62DFC = 0x82062DFC;
inline constexpr uint32_t kConst62E20 = 0x82062E20;
inline constexpr uint32_t kConst62EB0 = 0x82062EB0;
inline constexpr uint32_t kConst62F70 = 0x82062F70;
inline constexpr uint32_t kConst62F78 = 0x82062F78;
inline constexpr uint32_t kConst62F80 = 0x82062F80;
inline constexpr uint32_t kConst62F8C = 0x82062F8C;
inline constexpr uint32_t kConst62F90 = 0x82062F90;
inline constexpr uint32_t kConst62F94 = 0x82062F94;
inline constexpr uint32_t kConst62F98 = 0x82062F98;
// The stick value past which a push counts as full (menus and the showcase).
inline constexpr uint32_t kConst3D74 = 0x82003D74;
inline constexpr uint32_t kConst62FA0 = 0x82062FA0;

// Model descriptor whose parts 3 and 4 sit at the nodes of entries 4 and 5.
inline constexpr uint32_t kSplitPartsModel = 0x82ED6460;
// Shared by the model pass, the player's view and held items, and the
// front end's showcase.
inline constexpr uint32_t kForwardFast = 0x82003BC4;
inline constexpr uint32_t kTemplate264 = 0x82003870;
inline constexpr uint32_t kSmoothScale = 0x820037C4;
inline constexpr uint32_t kEllipseHalfX = 0x820030A4, kEllipseCentreX = 0x820030AC;
// Shader technique names of the model pass (strings of the image).
inline constexpr uint32_t kTechniqueNameA = 0x82002F20, kTechniqueNameB = 0x82002F10;
inline constexpr uint32_t kTechniqueSwitchA = 0x82002F08, kTechniqueSwitchB = 0x82002EFC;

}  // namespace tb
