// Feeds the input as a shader blob to the translator. The bytes are copied
// into a buffer of exactly their size, so any read past the blob is caught;
// a translation that succeeds starts with the prefix and closes main.
#include <cstdlib>
#include <memory>
#include <span>

#include "shader_translator/shader_translator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto copy = std::make_unique<uint8_t[]>(size ? size : 1);
  std::copy(data, data + size, copy.get());
  tb::shader_translator::ShaderTranslator translator;
  constexpr std::string_view kPrefix = "// common";
  const bool ok = translator.Convert(std::span<const uint8_t>(copy.get(), size), kPrefix);
  if (ok && (translator.out.compare(0, kPrefix.size(), kPrefix) != 0 || translator.out.back() != '}'))
    std::abort();
  return 0;
}
