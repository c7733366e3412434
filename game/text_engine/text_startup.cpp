// The text engine's start-up: an empty tag table with the built-in tags in
// it, then the shaders of each font kind.
#include "text_engine/text_engine.h"
#include "text_engine/upper_calls.h"

TB_GUEST_SIGNED_FUNCTION(InitTextRendering) {
  using namespace tb;
  rex::FillBytes(base, kTextTags, 0, kTextTagCapacity * sizeof(TextTagEntry));
  Store32(base, kTextTagCount, 0);
  TB_CALL(RegisterBuiltinMarkupCommands);
  TB_CALL(CreateShaderFontShaders);
  TB_CALL(CreatePassShaderSet);
  TextEngineCallsUp().create_atlas_shaders.Call(ctx, base);
}
