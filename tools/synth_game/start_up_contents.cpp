// What start-up reads from the image before the first frame. Where the game
// gives a value it is used; other names and figures are the synthetic
// game's own.
#include <string>

#include "ai_commands/ai_commands.h"
#include "characters/characters.h"
#include "core_resources/core_resources.h"
#include "game_resource_startup/resource_startup.h"
#include "game_main/game_main.h"
#include "guest_image.h"
#include "synthetic_fonts.h"
#include "support/debug_menu_tables.h"
#include "support/lobby_tables.h"
#include "support/net_player_tables.h"
#include "support/shared_object_tables.h"
#include "support/synthetic_stage.h"
#include "net_records/properties.h"
#include "players/player_identity.h"
#include "players/save_content.h"
#include "net_replication/shared_objects.h"
#include "render_draw/render_draw.h"
#include "characters/own_drawing.h"
#include "render_models/draw_switches.h"
#include "scene/scene.h"
#include "image_constants.h"

namespace tb::synth {
namespace {

constexpr const char* kPatchMagicText = "PT01";

void write_floats(GuestImage& image) {
  for (const auto& [at, value] : test::SyntheticImageFloats()) image.PutF32(at, value);
  // One tick of the 60 Hz frame.
  image.PutF32(kConst19B0, 1.0f / 60.0f);
  // Below this frame rate a new low is recorded.
  image.PutF32(kConst3688, 50.0f);
  // The two fonts' size parameters: their line heights (a font's size over
  // its line height scales its glyphs), so the synthetic fonts draw at their
  // own units. The main one is also the aim sprite's half size, which shows
  // the sprite's 32 units whole; the small one also puts the options list's
  // cursor half a row below the list's top.
  image.PutF32(kConst378C, float(kMainFontLineHeight));
  image.PutF32(kConstB88, float(kSmallFontLineHeight));
}

void write_resource_names(GuestImage& image) {
  const char* allocators[5] = {kDefaultAllocator, kPhysicalAllocator, "aux", "gpu2", "tmp"};
  for (int i = 0; i < 5; ++i) image.PutString(kAllocatorNames[i], allocators[i]);
  for (int i = 0; i < 6; ++i) image.PutString(kTypeNameStrings[i], kTypeNames[i]);
  image.PutString(kConst91E, "");
  image.PutString(kPackageMagic, kPackageMagicText);
  image.PutString(kPatchMagic, kPatchMagicText);
  image.PutString(kPackageSignature, kPackageSignatureText);
}

// The game starts in the front end with no stage asked for.
void write_stage_words(GuestImage& image) {
  image.Put32(game_main::kCurrentStage, uint32_t(game_main::kFrontEndStage));
  image.Put32(game_main::kNextStage, 0xFFFFFFFF);
}

void write_main_names(GuestImage& image) {
  image.PutString(game_main::kMainSourceTag, "game");
  // Resources are files of the game data's root.
  image.PutString(game_main::kStartupResourceName, "game:\\startup.pkg");
  image.PutString(game_main::kSecondFontName, "game:\\font_small.pkg");
  image.PutString(game_main::kMainFontName, "game:\\font_main.pkg");
}

// The character tables the first stage start measures and counts: no
// hit-animation groups and no bodies or heads, only each table's end.
void write_character_tables(GuestImage& image) {
  image.Put32(kHitAnimTable, 0xFFFFFFFF);
  for (uint32_t list : {kRandomBodyList, kCyclingHeadList, kFixedHeadList}) image.Put32(list, 0xFFFFFFFF);
}

// The lobby manager's, the property classes' and the owner domains' class
// tables, the notifications at the shared empty routine.
void write_network_tables(GuestImage& image) {
  const uint32_t nothing = slots::SharedEmptyRoutine.guest_address();
  test::WriteLobbyDomainTables(image.base(), nothing);
  // The shared objects' domain: its preparation has nothing to do.
  test::WriteSharedObjectHandlerClass(image.base(), nothing);
  const std::pair<uint32_t, const rex::GuestFunctionSlot*> shared[] = {
      {0, &slots::SharedObjectHandlerDelete},
      {kHandlerApplyValueSlot, &slots::SharedObjectPropertyValueApply},
      {kHandlerFindSlot, &slots::SharedObjectPropertyFind},
      {kHandlerWriteRefSlot, &slots::SharedObjectRefWrite},
      {kHandlerReadRefSlot, &slots::SharedObjectRefRead}};
  for (const auto& [at, slot] : shared) image.Put32(kSharedObjectHandlerClass + at, slot->guest_address());
  test::WriteNetPlayerClassTables(image.base(), nothing);
}

// A model's part is drawn through the scene layer's entry for one model
// draw, which runs the part's draw list; the world's characters and objects
// are drawn, as the debug menu's switches stand until a player turns one off,
// and the placed objects stand whole, not faded.
void write_draw_words(GuestImage& image) {
  image.Put32(draw::kPartDrawRoutine, slots::ModelDrawCallback.guest_address());
  for (uint32_t on : {kCharactersDrawn, kSpecialDrawn, kObjectsDrawn, kOwnDrawsCharacters}) image.PutBytes(on, {1});
  image.PutF32(kObjectFadeFloat, 1.0f);
}

// The debug menu's item operations, its own routines at free code addresses.
void write_debug_menu_tables(GuestImage& image) {
  uint8_t* base = image.base();
  test::WriteDebugMenuOperationTables(base, [base] { return test::FreeCodeAddress(base); });
}

// The nine HLSL texts start-up compiles into the render globals' shaders
// (eight pixel shaders, then the vertex shader), with the entry point and
// the two profiles they are compiled with, the texts in the free data area.
// Text 5 is the in-game menu's noise shader, which its own writer puts.
constexpr uint32_t kShaderSourceWords = 0x824202A0;
constexpr uint32_t kShaderEntryPoint = 0x82002ED0, kPixelProfile = 0x82002ED8, kVertexProfile = 0x82002EE0;
constexpr uint32_t kShaderTexts = 0x830D4000, kShaderTextStride = 0x200;
constexpr uint32_t kMenuNoiseText = 5;

void write_shader_texts(GuestImage& image) {
  image.PutString(kShaderEntryPoint, "main");
  image.PutString(kPixelProfile, "ps_3_0");
  image.PutString(kVertexProfile, "vs_3_0");
  for (uint32_t i = 0; i < 8; ++i) {
    if (i == kMenuNoiseText) continue;
    const std::string text = "sampler2D picture : register(s0);\nfloat4 tint : register(c" + std::to_string(i) +
                             ");\nfloat4 main(float2 uv : TEXCOORD0) : COLOR {\n  return tex2D(picture, uv) * tint;\n}\n";
    image.PutString(kShaderTexts + kShaderTextStride * i, text);
    image.Put32(kShaderSourceWords + 4 * i, kShaderTexts + kShaderTextStride * i);
  }
  const char* vertex =
      "float4x4 transform : register(c0);\n"
      "struct Out { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
      "Out main(float4 position : POSITION, float2 uv : TEXCOORD0) {\n"
      "  Out o;\n  o.position = mul(position, transform);\n  o.uv = uv;\n  return o;\n}\n";
  image.PutString(kShaderTexts + kShaderTextStride * 8, vertex);
  image.Put32(kShaderSourceWords + 32, kShaderTexts + kShaderTextStride * 8);
}

// The players' settings are kept in a save of this file name in each
// player's content (its display name is a text of the banks), opened under
// this root, the file's path made by this format: without them the content
// is refused or its file not written, and no setting is kept.
void write_save_names(GuestImage& image) {
  image.PutString(kSaveFileName, "SETTINGS");
  image.PutString(kContentRootName, "save");
  image.PutString(kSavePathFormat, "%s:\\%s");
}

}  // namespace

void WriteStartUpContents(GuestImage& image) {
  write_shader_texts(image);
  write_floats(image);
  write_resource_names(image);
  write_main_names(image);
  write_stage_words(image);
  write_character_tables(image);
  write_network_tables(image);
  write_debug_menu_tables(image);
  write_draw_words(image);
  write_save_names(image);
}

}  // namespace tb::synth
