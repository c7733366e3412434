// The held item model's mode nodes: six sub-models of which the one matching
// the player's outfit is shown.
#include "character_models/character_models.h"
#include "players/player_record.h"
#include "player_control/held_item_model.h"

using namespace tb;
namespace tb {
namespace {

constexpr uint32_t kModeNodeCount = 6;

// Returns 0 for a header without a table and for an index at or past the part count, so the caller
// can probe six nodes on a model that has fewer.
uint32_t model_node(const uint8_t* base, uint32_t header, uint32_t n) {
  const auto& h = View<ModelHeader>(base, header);
  const uint32_t table = h.special_nodes;
  if (table == 0 || n >= uint16_t(h.optional_parts)) return 0;
  return Load32(base, table + 4 * n);
}

// Outfits 0 to 8 light one node each, with 1, 6, 7 and 8 sharing node 1. Any other value lights
// none.
bool mode_node_lit(uint32_t k, int32_t mode) {
  switch (k) {
    case 0: return mode == 3;
    case 1: return mode == 1 || mode == 6 || mode == 7 || mode == 8;
    case 2: return mode == 5;
    case 3: return mode == 0;
    case 4: return mode == 2;
    default: return mode == 4;
  }
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(ModelNodeDrawStep, uint32_t record, uint32_t header, uint32_t first) {
  const int32_t mode = CurrentPlayerRecord(base).outfit;
  for (uint32_t k = 0; k < kModeNodeCount; ++k) {
    const uint32_t node = model_node(base, header, first + k);
    if (node == 0) continue;
    const uint32_t state = slots::ModelNodeState.Call(ctx, base, record, node);
    // Unlit nodes are written as well, which turns off the one shown for an earlier outfit.
    if (state != 0) Store32(base, state, mode_node_lit(k, mode) ? 1 : 0);
  }
}
