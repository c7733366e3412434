#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "consolelib/file_io.h"
#include "core_resources/core_resources.h"
#include "game_resource_startup/resource_startup.h"
#include "game/core_resources/package_bench.h"
#include "support/block_encoder.h"
#include "support/patch_writer.h"

TB_DECLARE_GUEST(TestOpenHook, 0x0000C030)

namespace {

using namespace tb::test;
using rex::Load32;
using rex::PPCContext;
using rex::Store32;

constexpr uint32_t kHandleWord = 0x30E00000;  // the older package's file
constexpr uint32_t kPatchWord = 0x30E00008;   // the patch file, through the open hook
constexpr uint32_t kOutWord = 0x30E00010;
constexpr const char* kPatchSignature = "Q88-PATCH-SIG-16";

struct Pair {
  PackageSpec old_spec, new_spec;
  BuiltPackage old_built, new_built;
};

std::vector<uint8_t> slice(const std::vector<uint8_t>& b, size_t at, size_t n) {
  return std::vector<uint8_t>(b.begin() + at, b.begin() + at + n);
}

// The older package: entries, a blob the first entry points into, an aux
// section and a last one the newer package drops. The newer one changes an
// entry, grows the blob, replaces the aux section and drops the last.
PackageSpec package(PackageSpec spec, bool newer) {
  bool console = spec.console_order;
  std::vector<uint8_t> entries(64, 0);
  std::memcpy(entries.data(), "tex", 4);
  std::memcpy(entries.data() + 32, "tex", 4);
  PutPackageWord(entries, 8, newer ? 40 : 16, console);
  PutPackageWord(entries, 32 + 8, newer ? 0x55667788 : 0x11223344, console);
  auto blob = TextLikeData(9000, 21);
  if (newer) {
    for (int i = 0; i < 50; ++i) blob[4000 + i] ^= 0x5A;
    auto more = TextLikeData(300, 99);
    blob.insert(blob.begin() + 6000, more.begin(), more.end());
  }
  uint32_t blob_size = static_cast<uint32_t>(blob.size());
  spec.sections = {
      {PackageBench::kDefaultName, 4, entries, false, 0},
      {PackageBench::kPhysicalName, 7, blob, false, 0},
      {"aux", 3, TextLikeData(3000, newer ? 41 : 22), false, 0},
  };
  spec.symbols = {{0x100, 1, 0, 32}, {0x200, 1, 32, 32}, {0x300, 2, 0, blob_size}, {0x400, 3, 0, 3000}};
  if (!newer) {
    spec.sections.push_back({"aux", 3, TextLikeData(500, 23), false, 0});
    spec.symbols.push_back({0x500, 4, 0, 500});
  }
  spec.swaps[0] = {{2, 1, 4, 0, {8}}};
  spec.fixups[0] = {{1, 3, {8}}};
  spec.p_bytes = {1, 2, 3};
  return spec;
}

PatchItem delta_item(const std::vector<uint8_t>& from, const std::vector<uint8_t>& to) {
  PatchItem it;
  it.kind = 2;
  it.old_size = static_cast<uint32_t>(from.size());
  it.new_size = static_cast<uint32_t>(to.size());
  it.shift = PatchShiftFor(from.size(), to.size());
  it.bytes = DeltaFor(from, to);
  return it;
}
PatchItem new_bytes(const std::vector<uint8_t>& from_size_of, const std::vector<uint8_t>& to,
                    const std::string& allocator = "") {
  PatchItem it;
  it.kind = 1;
  it.allocator = allocator;
  it.old_size = static_cast<uint32_t>(from_size_of.size());
  it.new_size = static_cast<uint32_t>(to.size());
  it.bytes = to;
  return it;
}

// The older package's region 0 as the loader holds it when the patch is
// applied: the loader's own section fields cleared.
std::vector<uint8_t> region0_as_held(const Pair& p) {
  const auto& l = p.old_built.layout;
  auto r0 = slice(p.old_built.bytes, l.region0, l.region0_size);
  for (size_t i = 0; i < p.old_spec.sections.size(); ++i)
    for (size_t field : {13, 17, 21, 25}) PutPackageWord(r0, 33 * i + field, 0, true);
  return r0;
}

PatchSpec patch_for(const Pair& p, bool console, bool compress) {
  const auto& o = p.old_built;
  const auto& n = p.new_built;
  PatchSpec spec;
  spec.magic = PackageBench::kPatch;
  spec.signature = kPatchSignature;
  spec.old_signature = PackageBench::kSignature;
  spec.console_order = console;
  spec.compress = compress;
  spec.section_map = {1, 2, 3};
  spec.records.push_back(new_bytes(slice(o.bytes, 0, 120), slice(n.bytes, 0, 120)));
  spec.records.push_back(
      delta_item(region0_as_held(p), slice(n.bytes, n.layout.region0, n.layout.region0_size)));
  spec.records.push_back(new_bytes(slice(o.bytes, o.layout.region1, o.layout.region1_size),
                                   slice(n.bytes, n.layout.region1, n.layout.region1_size)));
  spec.records.push_back(delta_item(p.old_spec.sections[0].data, p.new_spec.sections[0].data));
  spec.records.push_back(delta_item(p.old_spec.sections[1].data, p.new_spec.sections[1].data));
  spec.records.push_back(new_bytes(p.old_spec.sections[2].data, p.new_spec.sections[2].data, "aux"));
  return spec;
}

class PatchBench : public PackageBench {
 protected:
  void SetUp() override {
    PackageBench::SetUp();
    rex::WriteBytes(base(), tb::kPatchSignature, kPatchSignature, 16);
    Double(tb::slots::TestOpenHook, [](PPCContext& c, uint8_t* b) { Store32(b, c.r4.u32, kPatchWord); });
    // The patch file comes through the hook's context, the older package
    // through the caller's, under the one name.
    Double(tb::slots::IoOpenCallback, [this](PPCContext& c, uint8_t* b) {
      uint32_t word = c.r3.u32;
      uint32_t path = GuestString(word == kPatchWord || plain_open_ ? patch_path_ : old_path_);
      ++opens_;
      uint32_t handle = tb::CallGuest(c, b, tb::slots::SystemFileOpen,
                                      {path, tb::fileio::kGenericRead, 1, 0, tb::fileio::kOpenExisting, 0, 0});
      Store32(b, word, handle);
      c.r3.u64 = handle == tb::fileio::kInvalidHandle ? tb::kIoFailed : tb::kIoOk;
    });
  }

  void UseHook() { WriteU32(tb::kIoOpenHookWord, tb::slots::TestOpenHook.guest_address()); }

  Pair MakePair(bool console) {
    Pair p;
    PackageSpec base_spec = Spec();
    base_spec.console_order = console;
    p.old_spec = package(base_spec, false);
    p.new_spec = package(base_spec, true);
    p.old_built = BuildPackage(p.old_spec);
    p.new_built = BuildPackage(p.new_spec);
    return p;
  }

  uint32_t Load(const std::vector<uint8_t>& old_file, const std::vector<uint8_t>& patch_file, uint32_t granularity) {
    old_path_ = WriteFile("old.pkg", old_file);
    patch_path_ = WriteFile("new.pkg", patch_file);
    auto r = Call(tb::slots::RegistryLookupByName, {GuestString("game:\\new.pkg"), 0, kHandleWord, kOutWord, granularity});
    EXPECT_FALSE(r.stopped);
    return r.u32();
  }

  void ExpectNothingLeft() {
    EXPECT_EQ(LiveBlocks(), 0u);
    EXPECT_EQ(BadFrees(), 0u);
    EXPECT_EQ(ReadU32(tb::kLoadsInProgress), 0u);
    EXPECT_EQ(tb::fileio::OpenHandleCount(), 0u);
  }

  std::string old_path_, patch_path_;
  int opens_ = 0;
  // Every open of the name finds the patch, whatever the context.
  bool plain_open_ = false;
};

class PatchLoadTest : public PatchBench,
                      public ::testing::WithParamInterface<std::tuple<bool, bool, bool, uint32_t>> {};

TEST_P(PatchLoadTest, RebuildsTheNewerPackageFromTheOlder) {
  auto [console, patch_console, compress, granularity] = GetParam();
  UseHook();
  Pair p = MakePair(console);
  auto patch = BuildPatch(patch_for(p, patch_console, compress));
  if (compress) {
    ASSERT_EQ(patch[58], 1);
  }
  ASSERT_EQ(Load(p.old_built.bytes, patch, granularity), 0u);
  EXPECT_EQ(opens_, 2);
  uint32_t handle = ReadU32(kOutWord);
  EXPECT_EQ(ReadU32(handle + 16) & 0x801u, 0x801u);
  EXPECT_EQ(ReadU32(handle + 32), 0u) << "the image is gone";

  auto sym = [&](uint32_t n) { return Call(tb::slots::SymbolAddress, {handle, n}).u32(); };
  uint32_t a1 = sym(1), a2 = sym(2), a3 = sym(3), a4 = sym(4);
  EXPECT_EQ(sym(5), 0u) << "the dropped section's symbol";
  EXPECT_EQ(a3 % 128, 0u);
  const auto& blob = p.new_spec.sections[1].data;
  std::vector<uint8_t> got(blob.size()), aux(3000);
  rex::ReadBytes(base(), a3, got.data(), got.size());
  rex::ReadBytes(base(), a4, aux.data(), aux.size());
  EXPECT_EQ(got, blob);
  EXPECT_EQ(aux, p.new_spec.sections[2].data);
  EXPECT_EQ(ReadString(a1), "tex");
  EXPECT_EQ(ReadU32(a1 + 8), a3 + 40) << "relocated with the newer offset";
  EXPECT_EQ(ReadU32(a2 + 8), 0x55667788u);
  EXPECT_EQ(Call(tb::slots::RegistryEntryCount, {handle}).u32(), 2u);

  Call(tb::slots::ReleasePackage, {handle});
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(OrdersPayloadsAndGranularities, PatchLoadTest,
                         ::testing::Values(std::make_tuple(true, true, false, 2048u),
                                           std::make_tuple(false, false, true, 2048u),
                                           std::make_tuple(true, false, true, 512u),
                                           std::make_tuple(false, true, false, 1u),
                                           std::make_tuple(true, true, true, 16u)));

struct PatchFailure {
  const char* what;
  bool hook;
  std::function<void(Pair&, PatchSpec&, std::vector<uint8_t>& old_file)> change;
  // Applied to the built patch file.
  std::function<void(std::vector<uint8_t>&)> cut;
  uint32_t fail_allocation_from;
  uint32_t errors;
};

void put(std::vector<uint8_t>& b, size_t at, uint32_t v) { PutPackageWord(b, at, v, true); }
uint32_t Load32BE(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

const PatchFailure kFailures[] = {
    {"patch signature", true, [](auto&, auto& s, auto&) { s.signature[3] ^= 1; }, {}, 0, tb::kErrPatchHeader},
    {"no open hook: the second pass meets the patch again", false, [](auto&, auto&, auto&) {}, {}, 0,
     tb::kErrPatchHeader},
    {"payload stored larger than it holds", true, [](auto&, auto&, auto&) {},
     [](auto& b) { put(b, 40, Load32BE(b, 36) + 1); }, 0, tb::kErrPatchHeader},
    {"file ends inside the payload", true, [](auto&, auto&, auto&) {}, [](auto& b) { b.erase(b.end() - 10, b.end()); },
     0, tb::kErrPatchRead},
    {"no memory for the image", true, [](auto&, auto&, auto&) {}, {}, 2, tb::kErrNoImage},
    {"record data outside the delta area", true, [](auto&, auto& s, auto&) {},
     [](auto& b) { put(b, 52, 10); }, 0, tb::kErrPatchExpand},
    {"section map names a record that is not there", true, [](auto&, auto& s, auto&) { s.section_map[2] = 9; },
     {}, 0, tb::kErrPatchExpand},
    {"a newer section with no record", true, [](auto&, auto& s, auto&) { s.section_map[2] = 0; }, {}, 0,
     tb::kErrSectionBlock},
    {"a region the newer package keeps dropped", true, [](auto&, auto& s, auto&) { s.records[2].kind = 3; }, {},
     0, tb::kErrRegions},
    {"older package of another signature", true,
     [](auto&, auto& s, auto&) { s.old_signature[0] ^= 1; }, {}, 0, tb::kErrBadHeader},
    {"older package of the other byte order", true,
     [](auto& p, auto&, auto& old_file) {
       PackageSpec other = p.old_spec;
       other.console_order = !other.console_order;
       old_file = BuildPackage(package(other, false)).bytes;
     },
     {}, 0, tb::kErrBadHeader},
    {"delta stream leaves the block", true,
     [](auto&, auto& s, auto&) { s.records[4].new_size = s.records[4].old_size - 100; }, {}, 0,
     tb::kErrPatchExpand},
    {"displacement beyond the block", true,
     [](auto&, auto& s, auto&) {
       s.records[3].kind = 0;
       s.records[3].shift = 64;
     },
     {}, 0, tb::kErrSectionBlock},
    {"newer section of another allocator than its block", true,
     [](auto& p, auto& s, auto&) {
       p.new_spec.sections[2].allocator = PackageBench::kDefaultName;
       p.new_built = BuildPackage(p.new_spec);
       s = patch_for(p, true, false);
     },
     {}, 0, tb::kErrNoAllocator},
    {"newer header larger than the header buffer", true,
     [](auto&, auto& s, auto&) { s.records[0].bytes.resize(4096); }, {}, 0, tb::kErrPatchExpand},
};

void PrintTo(const PatchFailure& c, std::ostream* os) { *os << c.what; }

class PatchFailureTest : public PatchBench, public ::testing::WithParamInterface<PatchFailure> {};

TEST_P(PatchFailureTest, FailsWithItsBitsAndHandsEverythingBack) {
  const PatchFailure& c = GetParam();
  if (c.hook)
    UseHook();
  else
    plain_open_ = true;
  Pair p = MakePair(true);
  PatchSpec spec = patch_for(p, true, false);
  std::vector<uint8_t> old_file = p.old_built.bytes;
  c.change(p, spec, old_file);
  auto patch = BuildPatch(spec);
  if (c.cut) c.cut(patch);
  if (c.fail_allocation_from) FailAllocationsFrom(c.fail_allocation_from);
  EXPECT_EQ(Load(old_file, patch, 2048), c.errors);
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Breakages, PatchFailureTest, ::testing::ValuesIn(kFailures));

// New header bytes that end just before the order byte say nothing of the
// byte order: the byte after them is the next record's, of the other order
// here, and is not read as the header's.
TEST_F(PatchBench, NewHeaderBytesEndingBeforeTheOrderByteAreNotReadPastTheirEnd) {
  UseHook();
  Pair p = MakePair(true);
  PatchSpec spec = patch_for(p, true, false);
  constexpr size_t kOrderAt = offsetof(tb::PackageHeader, order_flags);
  const uint8_t order = spec.records[0].bytes.at(kOrderAt);
  spec.records[0].bytes.resize(kOrderAt);
  ASSERT_FALSE(spec.records[1].bytes.empty());
  spec.records[1].bytes[0] = static_cast<uint8_t>((spec.records[1].bytes[0] & ~1u) | (~order & 1u));
  EXPECT_EQ(Load(p.old_built.bytes, BuildPatch(spec), 2048) & tb::kErrBadHeader, 0u);
}

// The patch file is closed before the older package is read again; a close
// that fails ends the load with its bit, and everything goes back.
// An image handle the pool refuses answers 1, and so does one larger than
// the address space, which is not asked for at all: the source and the out
// word stay as they were.
TEST_F(PatchBench, AnImageHandleWithoutItsBlockAnswersOne) {
  constexpr uint32_t kSource = 0x30E01000, kOut = 0x30E01800;
  rex::WriteBytes(base(), kSource + offsetof(tb::PackageHandle, name_bytes), "new.pkg", 8);
  WriteU32(kOut, 0xABCD);
  const uint32_t allocations = Allocations();
  EXPECT_EQ(Call(tb::slots::CreateImageHandle, {kSource, 0xFFFFFF80u, kSource, kOut}).u32(), 1u);
  EXPECT_EQ(Allocations(), allocations);
  FailAllocationsFrom(allocations + 1);
  EXPECT_EQ(Call(tb::slots::CreateImageHandle, {kSource, 100, kSource, kOut}).u32(), 1u);
  EXPECT_EQ(Allocations(), allocations + 1);
  EXPECT_EQ(tb::View<tb::PackageHandle>(base(), kSource).status, 0u);
  EXPECT_EQ(ReadU32(kOut), 0xABCDu);
}

TEST_F(PatchBench, AFailedCloseOfThePatchFileFailsTheLoad) {
  UseHook();
  Pair p = MakePair(true);
  auto& close = Double(tb::slots::IoCloseCallback, [](PPCContext& ctx, uint8_t* b) {
    tb::fileio::CloseHandle(rex::Load32(b, ctx.r3.u32));
    ctx.r3.u64 = 1;
  });
  EXPECT_EQ(Load(p.old_built.bytes, BuildPatch(patch_for(p, true, false)), 2048), tb::kErrClose);
  EXPECT_EQ(close.count(), 1u);
  ExpectNothingLeft();
}

// A newer section without a record fails as such whatever lies at guest
// address 0: a record of new bytes read from there would fail for want of
// an allocator instead.
TEST_F(PatchBench, ANewerSectionWithNoRecordFailsWhateverLiesAtAddressZero) {
  UseHook();
  WriteU8(0, tb::kPatchNewBytes);
  Pair p = MakePair(true);
  PatchSpec spec = patch_for(p, true, false);
  spec.section_map[2] = 0;
  EXPECT_EQ(Load(p.old_built.bytes, BuildPatch(spec), 2048), tb::kErrSectionBlock);
  WriteU8(0, 0);
  ExpectNothingLeft();
}


// A newer section with no record fails before anything is relocated: a
// pointer fix-up inside it would land at its missing block, address 0, and
// turn the word there (an offset inside its target) into an address.
TEST_F(PatchBench, ANewerSectionWithNoRecordFailsBeforeItsPointersAreFixed) {
  UseHook();
  Pair p = MakePair(true);
  p.new_spec.fixups[0].push_back({4, 3, {12}});
  p.new_built = BuildPackage(p.new_spec);
  PatchSpec plan = patch_for(p, true, false);
  plan.section_map[2] = 0;
  WriteU32(12, 16);
  EXPECT_EQ(Load(p.old_built.bytes, BuildPatch(plan), 2048), tb::kErrSectionBlock);
  EXPECT_EQ(ReadU32(12), 16u);
  WriteU32(12, 0);
  ExpectNothingLeft();
}

// A newer package with a section the older one lacks: its new bytes take a
// block of the allocator the record names, and a name outside the patch's
// names fails the load as an allocator failure.
TEST_F(PatchBench, ASectionTheOlderPackageLacksTakesABlockOfTheAllocatorItNames) {
  UseHook();
  Pair p;
  PackageSpec base_package = Spec();
  p.old_spec = package(base_package, true);
  p.new_spec = package(base_package, false);
  p.old_built = BuildPackage(p.old_spec);
  p.new_built = BuildPackage(p.new_spec);
  PatchSpec plan = patch_for(p, true, false);
  plan.section_map.push_back(4);
  plan.records.push_back(new_bytes({}, p.new_spec.sections[3].data, "aux"));

  ASSERT_EQ(Load(p.old_built.bytes, BuildPatch(plan), 2048), 0u);
  uint32_t handle = ReadU32(kOutWord);
  uint32_t added = Call(tb::slots::SymbolAddress, {handle, 5}).u32();
  ASSERT_NE(added, 0u);
  std::vector<uint8_t> got(500);
  rex::ReadBytes(base(), added, got.data(), got.size());
  EXPECT_EQ(got, p.new_spec.sections[3].data);
  Call(tb::slots::ReleasePackage, {handle});
  ExpectNothingLeft();

  // The last record's name word: after the header, the section map and the
  // block array, six records on. It counts from the names' start, whose first
  // name is the first record's, here "aux" too; one before it (the offset
  // wraps) or far past is outside.
  plan.records[0].allocator = "aux";
  auto patch = BuildPatch(plan);
  const size_t name_word = 59 + plan.section_map.size() + 4 * (plan.section_map.size() + 3) + 28 * 6 + 4;
  const struct {
    uint32_t offset, errors;
  } names[] = {{0, 0}, {0xFFFFFFFF, tb::kErrNoAllocator}, {0x00100000, tb::kErrNoAllocator}};
  for (const auto& n : names) {
    put(patch, name_word, n.offset);
    EXPECT_EQ(Load(p.old_built.bytes, patch, 2048), n.errors) << n.offset;
    if (n.errors == 0) Call(tb::slots::ReleasePackage, {ReadU32(kOutWord)});
    ExpectNothingLeft();
  }
}

}  // namespace
