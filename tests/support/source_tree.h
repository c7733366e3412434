#pragma once
// The source tree the tests that read the tree's own files (the architecture
// page, the include layers, the image constants) look at.
#include <filesystem>
#include <string>
#include <vector>

namespace tb::test {

// From ctest's data folder setting, else the first folder up from the
// working folder that holds the architecture page; empty when neither.
std::filesystem::path SourceRoot();

// A text file's lines; none when it cannot be read.
std::vector<std::string> ReadLines(const std::filesystem::path& path);

}  // namespace tb::test
