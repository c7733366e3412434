/*
 * Prepares guest memory and routine doubles for tests that load packages. SetUp writes the names
 * the resource system looks up, replaces the pool and physical memory routines with doubles that
 * share one record of live blocks, and only then starts the system and registers the test type.
 * The helpers put package files in the scratch folder and strings in guest memory.
 */
#include "game/core_resources/package_bench.h"

#include "consolelib/file_io.h"
#include "consolelib/physical_memory.h"
#include "core_heap/heap.h"
#include "core_resources/core_resources.h"
#include "game_pools/pools.h"
#include "game_resource_startup/resource_startup.h"
#include "image_constants.h"

namespace tb::test {

void PackageBench::SetUp() {
  GuestBench::SetUp();
  // Image strings the resource system reads.
  const char* names[5] = {kDefaultName, kPhysicalName, "aux", "gpu2", "tmp"};
  for (int i = 0; i < 5; ++i) WriteString(tb::kAllocatorNames[i], names[i]);
  const char* types[6] = {"dev", "tx2", "scene", "node", "nil", "mdl"};
  for (int i = 0; i < 6; ++i) WriteString(tb::kTypeNameStrings[i], types[i]);
  WriteString(tb::kConst91E, "ctx");
  WriteString(tb::kPackageMagic, kMagic);
  WriteString(tb::kPatchMagic, kPatch);
  rex::WriteBytes(base(), tb::kPackageSignature, kSignature, 13);

  Double(tb::slots::PoolAllocRaw, [this](PPCContext& c, uint8_t*) {
    ++allocations_;
    // The count goes up before the comparison, so a limit of 1 already fails the next request, and
    // every later request fails too.
    if (allocations_ >= fail_from_) {
      c.r3.u64 = 0;
      return;
    }
    uint32_t size = c.r3.u32;
    uint32_t block = next_;
    // At least 32 bytes stay free between blocks, and starts are multiples of 16: a 10-byte block
    // at 0x38000000 puts the next at 0x38000030.
    next_ = (next_ + size + 32 + 15) & ~15u;
    live_[block] = size;
    rex::FillBytes(base(), block, 0xA5, size);  // the game's heap hands out what was there
    c.r3.u64 = block;
  });
  Double(tb::slots::PoolFree, [this](PPCContext& c, uint8_t*) {
    // An address that is not live, such as one freed twice, counts as a bad free.
    if (!live_.erase(c.r3.u32)) ++bad_frees_;
  });
  Double(tb::slots::PoolAllocAligned, [this](PPCContext& c, uint8_t*) {
    auto it = live_.find(c.r3.u32);
    // A live block can only keep its size or shrink, and it stays where it is; asking for more
    // answers 0.
    if (it == live_.end() || c.r4.u32 > it->second) {
      c.r3.u64 = 0;
      return;
    }
    it->second = c.r4.u32;
  });
  Double(tb::slots::SystemPhysicalAlloc, [this](PPCContext& c, uint8_t*) {
    uint32_t size = c.r3.u32;
    // Physical blocks start on 4096-byte boundaries. They enter the same record of live blocks but
    // are not counted as allocations, so FailAllocationsFrom does not touch them.
    uint32_t block = (next_ + 4095) & ~4095u;
    next_ = (block + size + 32 + 15) & ~15u;
    live_[block] = size;
    rex::FillBytes(base(), block, 0xA5, size);
    c.r3.u64 = block;
  });
  Double(tb::slots::SystemPhysicalFree, [this](PPCContext& c, uint8_t*) {
    if (!live_.erase(c.r3.u32)) ++bad_frees_;
  });
  owner_free_ = &Double(tb::slots::FreeToOwningHeap);
  handler_ = &DoubleReturning(tb::slots::TestTypeHandler, 0);
  release_ = &Double(tb::slots::TestTypeRelease);

  tb::fileio::SetGameDataRoot(folder_.path());
  Call(tb::slots::ResourceSystemStartup);
  Call(tb::slots::RegisterTypeHandler, {GuestString(kTestType), tb::slots::TestTypeHandler.guest_address(),
                                        tb::slots::TestTypeRelease.guest_address()});
}

void PackageBench::TearDown() {
  tb::fileio::SetGameDataRoot({});
  GuestBench::TearDown();
}

PackageSpec PackageBench::Spec() const {
  PackageSpec spec;
  spec.magic = kMagic;
  spec.signature = kSignature;
  return spec;
}

std::string PackageBench::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string host = name;
  for (char& c : host)
    if (c == '\\') c = '/';
  folder_.Write(host, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return "game:\\" + name;
}

uint32_t PackageBench::GuestString(const std::string& s) {
  uint32_t at = strings_;
  WriteString(at, s);
  // Adding 16 before rounding down leaves room for the terminator: 15 characters take 16 bytes, 16
  // take 32.
  strings_ += (static_cast<uint32_t>(s.size()) + 16) & ~15u;
  return at;
}

}  // namespace tb::test
