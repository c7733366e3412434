#pragma once
// A bench for tests of the package loader: the resource system started with
// its real callbacks over pool doubles that count their blocks, the image
// strings it reads written into guest memory, and a game data folder.
#include <map>
#include <string>
#include <vector>

#include "support/guest_bench.h"
#include "support/package_writer.h"
#include "support/scratch_folder.h"

// Test routines that tests hand to the loader as routine words.
TB_DECLARE_GUEST(TestTypeHandler, 0x0000C000)
TB_DECLARE_GUEST(TestTypeRelease, 0x0000C010)
TB_DECLARE_GUEST(TestCompletion, 0x0000C020)

namespace tb::test {

class PackageBench : public GuestBench {
 public:
  static constexpr uint32_t kPoolBase = 0x38000000;
  // Names written at the image addresses start-up registers.
  static constexpr const char* kDefaultName = "main";
  static constexpr const char* kPhysicalName = "gpu";
  static constexpr const char* kTestType = "tex";
  static constexpr const char* kMagic = "PK01";
  static constexpr const char* kPatch = "PT01";
  static constexpr const char* kSignature = "Q88-PACKAGE-7";

  // Pool allocations from the nth on (1 = the first) answer 0.
  void FailAllocationsFrom(uint32_t nth) { fail_from_ = nth; }

 protected:

  void SetUp() override;
  void TearDown() override;

  // A spec with the magic and signature filled in.
  PackageSpec Spec() const;
  // Writes the file below the game data folder; the guest name of it.
  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes);
  // Writes the name in guest memory and returns its address.
  uint32_t GuestString(const std::string& s);

  // Blocks of pool 0 still handed out.
  size_t LiveBlocks() const { return live_.size(); }
  uint32_t BadFrees() const { return bad_frees_; }
  uint32_t Allocations() const { return allocations_; }

  ScratchFolder folder_;
  CallRecorder* handler_ = nullptr;
  CallRecorder* release_ = nullptr;
  CallRecorder* owner_free_ = nullptr;

 private:
  std::map<uint32_t, uint32_t> live_;
  uint32_t next_ = kPoolBase;
  uint32_t bad_frees_ = 0;
  uint32_t allocations_ = 0;
  uint32_t fail_from_ = 0xFFFFFFFF;
  uint32_t strings_ = 0x30F00000;
};

}  // namespace tb::test
