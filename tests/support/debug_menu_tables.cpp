/*
 * Fills each listed table with three words: the draw address at +0, activate at +4 and update at
 * +8. The draw addresses are fixed here, while the other two come from the caller's generator.
 */
#include "support/debug_menu_tables.h"

#include "debug_menu/debug_menu.h"

namespace tb::test {

void WriteDebugMenuOperationTables(uint8_t* b, const std::function<uint32_t()>& image_routine) {
  struct Table {
    uint32_t address, draw;
  };
  const Table tables[] = {
      {kLinkItemOps, 0x82091D90},     {kModifierItemOps, 0x82091770}, {kToggleItemOps, 0x820921E8},
      {kStageStepOps, 0x82091D90},    {kSoundStepOps, 0x82091D90},    {kCallbackItemOps, 0x82091658},
      {kFloatItemOps, 0x82092618},    {kByteItemOps, 0x82092B40},     {kIntItemOps, 0x82093028},
      {kBodyItemOps, 0x820919A0},     {kModelItemOps, 0x82091AA8},    {kCompleteAllOps, 0x820915A8},
      {kCompleteNextOps, 0x820915A8}, {kFreeCameraOps, 0x82091D90},   {kPlaySoundOps, 0x82091D90},
      {kRestartAudioOps, 0x82091D90}, {kMessageItemOps, 0x82091D90}};
  for (const auto& t : tables) {
    // Both addresses are taken even for the free camera, which drops its activate one, so every
    // table uses up exactly two.
    const uint32_t activate = image_routine(), update = image_routine();
    Store32(b, t.address, t.draw);
    // The free camera's toggle is a routine of its own address.
    Store32(b, t.address + 4, t.address == kFreeCameraOps ? 0x820918B0 : activate);
    Store32(b, t.address + 8, update);
  }
}

}  // namespace tb::test
