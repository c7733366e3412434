// Keeps the translated-code library non-empty while its folders fill.
#include "tb_pch.h"
namespace tb {
int GeneratedLibraryAnchor() { return 0; }
}  // namespace tb
