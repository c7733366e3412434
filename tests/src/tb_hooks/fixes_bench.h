#pragma once
// The bench of the port's fixes: the input hooks' bench with forged game
// data in guest memory, regions the runtime reports as taken, and a program
// folder of the test's own for the files the fixes read.
#include <cstring>
#include <string>
#include <vector>

#include "input_hook_bench.h"
#include "rex/diagnostics.h"
#include "rex/filesystem.h"
#include "support/scratch_folder.h"
#include "tb_hooks/data_fixes.h"

namespace tb::test {

class FixesBench : public InputHookBench {
 protected:
  void TearDown() override {
    for (uint32_t r : regions_) rex::UnregisterGuestRegion(r);
    rex::filesystem::SetExecutablePathForTesting({});
    InputHookBench::TearDown();
  }
  // Guest memory the scans look at, for this test only.
  void Taken(uint32_t start, uint32_t size) {
    rex::RegisterGuestRegion(start, size);
    regions_.push_back(start);
  }
  void WriteBytes(uint32_t a, const std::vector<uint8_t>& bytes) { rex::WriteBytes(base(), a, bytes.data(), bytes.size()); }
  std::vector<uint8_t> ReadBytes(uint32_t a, size_t n) {
    std::vector<uint8_t> out(n);
    rex::ReadBytes(base(), a, out.data(), n);
    return out;
  }
  // The program runs from <scratch>/<folder>/program.
  void ProgramIn(const std::string& folder) {
    std::filesystem::create_directories(scratch_ / folder);
    rex::filesystem::SetExecutablePathForTesting(scratch_ / folder / "program");
  }

  ScratchFolder scratch_;

 private:
  std::vector<uint32_t> regions_;
};

}  // namespace tb::test
