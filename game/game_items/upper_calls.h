#pragma once
// What the items ask of the characters above them: a hand model's files, loaded
// as a character's are.
// The places are filled at start-up by the folder that builds each routine
// (architecture page, "Calls up through an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct ItemsUpperCalls {
  // (model, file, name, word, part): a hand model's files, loaded as a
  // character's are.
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> load_character_model_files;
};

inline ItemsUpperCalls& ItemsCallsUp() {
  static constinit ItemsUpperCalls places{};
  return places;
}

}  // namespace tb
