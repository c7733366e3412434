// The factor the matrix pass scales a character's parts by: the frame update
// sets the modifier's size for one model and puts 1.0 back after it.
#include "character_models/character_models.h"

TB_GUEST_SIGNED_FUNCTION(SetPartScaleFactor,
                         double factor) { tb::StoreF32(base, tb::kPartScaleFactor, static_cast<float>(factor)); }
