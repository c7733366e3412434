// Bytes of a backdrop picture file as the front end's desk picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tb_native_gpu/output/backdrop_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto picture = tb::native::DecodeBackdropPicture(data, size);
  if (picture && (picture->width < 1 || picture->height < 1 || picture->width > 8192 || picture->height > 8192 ||
                  picture->rgba.size() != size_t(picture->width) * picture->height * 4))
    std::abort();
  return 0;
}
