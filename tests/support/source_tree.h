#pragma once
// The source tree the tests that read the tree's own files (the architecture
// page, the include layers, the image constants) look at.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tb::test {

// From ctest's data folder setting, else the first folder up from the
// working folder that holds the architecture page; empty when neither.
std::filesystem::path SourceRoot();

// A text file's lines; none when it cannot be read.
std::vector<std::string> ReadLines(const std::filesystem::path& path);

// The routines game/, src/ and consolelib/ declare at a guest address
// (TB_DECLARE_GUEST), by address.
std::map<uint32_t, std::string> DeclaredRoutines(const std::filesystem::path& root);

}  // namespace tb::test
