// The title picture's keeper. The texture stays the game's: nothing here
// holds or frees it, so the game may release it whenever it likes.
#include "consolelib/title_picture.h"

#include "rex/logging.h"

TB_GUEST_FUNCTION(SystemTitlePictureTake) {
  rex::GetLogger("system")->debug("Title picture 0x{:08X} taken", ctx.r3.u32);
  ctx.r3.u64 = 0;
}
