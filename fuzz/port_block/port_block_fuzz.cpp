// Input: a port block file. A file the reader takes writes itself back byte
// for byte, keeps every record inside the block, in order and apart, and its
// copy into guest memory leaves every byte outside the records zero.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "image_constants.h"
#include "rex/memory.h"
#include "tb_app/port_block.h"

namespace {

rex::GuestMemory& memory() {
  static rex::GuestMemory* m = [] {
    auto* made = new rex::GuestMemory;
    if (!made->Reserve()) __builtin_trap();
    return made;
  }();
  return *m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  const tb::PortBlockRead read = tb::ReadPortBlock(file);
  if (!read.ok()) {
    if (!read.records.empty() || read.error.empty()) __builtin_trap();
    return 0;
  }
  const auto again = tb::PortBlockFileBytes(read.records);
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) __builtin_trap();
  uint64_t next = 0;
  for (const tb::PortBlockRecord& r : read.records) {
    if (r.bytes.empty() || r.offset < next || uint64_t{r.offset} + r.bytes.size() > tb::kPortBlockSize)
      __builtin_trap();
    next = uint64_t{r.offset} + r.bytes.size();
  }
  uint8_t* base = memory().base();
  tb::ApplyPortBlock(base, read.records);
  uint64_t checked = 0;
  for (const tb::PortBlockRecord& r : read.records) {
    // The bytes just before each record are outside every record.
    if (r.offset > checked && rex::Load8(base, tb::kUnplacedBase + r.offset - 1) != 0) __builtin_trap();
    for (size_t i = 0; i < r.bytes.size(); ++i)
      if (rex::Load8(base, tb::kUnplacedBase + r.offset + static_cast<uint32_t>(i)) != r.bytes[i]) __builtin_trap();
    checked = uint64_t{r.offset} + r.bytes.size();
  }
  if (checked < tb::kPortBlockSize && rex::Load8(base, tb::kUnplacedBase + static_cast<uint32_t>(checked)) != 0)
    __builtin_trap();
  // The next input starts from a zero block.
  for (const tb::PortBlockRecord& r : read.records)
    std::fill_n(base + tb::kUnplacedBase + r.offset, r.bytes.size(), uint8_t{0});
  return 0;
}
