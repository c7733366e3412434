#pragma once
// A small console executable for loader and start-up tests: a plain image
// at the given base with an entry point and a title id.
#include <filesystem>

#include "synth_game/xex_writer.h"

namespace tb::test {

using XexImageSpec = XexSpec;

inline std::vector<uint8_t> BuildXexImage(const XexImageSpec& spec) { return BuildXex(spec); }
inline void WriteXexImage(const std::filesystem::path& path, const XexImageSpec& spec) { WriteXex(path, spec); }

}  // namespace tb::test
