/*
 * Reads, writes and applies the block file. LoadPortBlockFile measures the file, takes it whole
 * into memory, has ReadPortBlock check it and only then lets ApplyPortBlock write, so a refused
 * file leaves guest memory untouched. PortBlockRecordsOf and PortBlockFileBytes go the other way,
 * from a block to records to a file. LoadUnplacedBlock lays the built-in values first because the
 * file's records go over them.
 */
#include "tb_app/port_block.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "image_constants.h"
#include "rex/memory.h"

namespace tb {
namespace {

constexpr uint8_t kMagic[4] = {'T', 'B', 'P', 'B'};

uint32_t be32(std::span<const uint8_t> at) {
  // Each byte is widened before its shift: a uint8_t would promote to signed int, which 0x80 << 24
  // overflows. The span must hold four bytes, as nothing here checks it.
  return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | uint32_t{at[3]};
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

std::string hex(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
  return text;
}

// Gives no records, so those already parsed are dropped. The reason must not be empty, since ok()
// tests just that.
PortBlockRead refuse(std::string why) { return {{}, std::move(why)}; }

}  // namespace

PortBlockRead ReadPortBlock(std::span<const uint8_t> file) {
  if (file.size() < 12) return refuse("the file is shorter than its 12-byte header");
  if (file.size() > kPortBlockMaxFileBytes) return refuse("the file is larger than any block file can be");
  if (!std::equal(kMagic, kMagic + 4, file.begin())) return refuse("the file does not start with TBPB");
  const uint32_t version = be32(file.subspan(4));
  if (version != kPortBlockVersion) return refuse("version " + std::to_string(version) + " is not 1");
  const uint32_t count = be32(file.subspan(8));
  // Checked before the reserve below, so a header cannot ask for more room than the record limit.
  if (count > kPortBlockMaxRecords)
    return refuse(std::to_string(count) + " records, more than " + std::to_string(kPortBlockMaxRecords));
  PortBlockRead read;
  read.records.reserve(count);
  size_t at = 12;
  uint64_t next_free = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const std::string which = "record " + std::to_string(i);
    // `at` never passes the file's end, so this subtraction cannot wrap; comparing what is left
    // also avoids a sum that could.
    if (file.size() - at < 8) return refuse(which + ": the file ends inside its header");
    const uint32_t offset = be32(file.subspan(at));
    const uint32_t size = be32(file.subspan(at + 4));
    at += 8;
    if (size == 0) return refuse(which + " at " + hex(offset) + " is empty");
    // Summed in 64 bits: offset 0xFFFFFFFF with size 2 would wrap to 1 in 32 bits and pass.
    if (uint64_t{offset} + size > kPortBlockSize)
      return refuse(which + " at " + hex(offset) + " of " + std::to_string(size) + " bytes ends past the block (" +
                    hex(kPortBlockSize) + ")");
    // Records may touch: one at 0x10 of 4 bytes sets next_free to 0x14, so 0x14 is accepted next
    // and 0x13 refused.
    if (offset < next_free)
      return refuse(which + " at " + hex(offset) + " overlaps or precedes the one before (which ends at " +
                    hex(next_free) + ")");
    if (file.size() - at < size) return refuse(which + " at " + hex(offset) + ": the file ends inside its bytes");
    read.records.push_back({offset, std::vector<uint8_t>(file.begin() + at, file.begin() + at + size)});
    at += size;
    next_free = uint64_t{offset} + size;
  }
  if (at != file.size()) return refuse(std::to_string(file.size() - at) + " bytes follow the last record");
  return read;
}

std::vector<uint8_t> PortBlockFileBytes(const std::vector<PortBlockRecord>& records) {
  std::vector<uint8_t> out(kMagic, kMagic + 4);
  put32(out, kPortBlockVersion);
  put32(out, static_cast<uint32_t>(records.size()));
  for (const PortBlockRecord& r : records) {
    put32(out, r.offset);
    put32(out, static_cast<uint32_t>(r.bytes.size()));
    out.insert(out.end(), r.bytes.begin(), r.bytes.end());
  }
  return out;
}

// Longer zero stretches are not recorded, so applying the records over memory that holds other
// values leaves those values there.
std::vector<PortBlockRecord> PortBlockRecordsOf(std::span<const uint8_t> block, uint32_t gap) {
  std::vector<PortBlockRecord> records;
  const size_t end = std::min<size_t>(block.size(), kPortBlockSize);
  size_t i = 0;
  while (i < end) {
    if (block[i] == 0) {
      ++i;
      continue;
    }
    // A run ends at the first stretch of `gap` zero bytes (or the end).
    size_t last = i, j = i;
    // With gap 2, the bytes 5 0 7 make one record, while 5 0 0 7 make two: at the 7, j - last is 3
    // and the loop stops.
    while (j < end && j - last <= gap) {
      if (block[j] != 0) last = j;
      ++j;
    }
    records.push_back({static_cast<uint32_t>(i), std::vector<uint8_t>(block.begin() + i, block.begin() + last + 1)});
    i = last + 1;
  }
  return records;
}

// Checks no range itself; the offsets must have passed ReadPortBlock or be known to lie inside the
// block.
void ApplyPortBlock(uint8_t* base, const std::vector<PortBlockRecord>& records) {
  for (const PortBlockRecord& r : records) rex::WriteBytes(base, kUnplacedBase + r.offset, r.bytes.data(), r.bytes.size());
}

PortBlockLoad LoadPortBlockFile(uint8_t* base, const std::filesystem::path& game_folder) {
  PortBlockLoad load;
  const auto path = game_folder / kPortBlockFileName;
  std::error_code ec;
  // A folder of that name, or a status that cannot be read, counts as absent too.
  if (!std::filesystem::is_regular_file(path, ec)) return load;
  // Set ahead of the checks, so each early return below reports a refusal.
  load.result = PortBlockLoad::Result::kRefused;
  const uint64_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    load.error = "its size cannot be read: " + ec.message();
    return load;
  }
  if (size > kPortBlockMaxFileBytes) {
    load.error = "the file is larger than any block file can be";
    return load;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  std::ifstream in(path, std::ios::binary);
  // Also fails when the file did not open or has shrunk since it was measured. An empty file
  // passes here and is refused by ReadPortBlock.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    load.error = "the file cannot be read";
    return load;
  }
  PortBlockRead read = ReadPortBlock(bytes);
  if (!read.ok()) {
    load.error = std::move(read.error);
    return load;
  }
  ApplyPortBlock(base, read.records);
  load.result = PortBlockLoad::Result::kLoaded;
  load.records = read.records.size();
  for (const PortBlockRecord& r : read.records) {
    load.bytes += r.bytes.size();
    load.spans.push_back({r.offset, static_cast<uint32_t>(r.bytes.size())});
  }
  return load;
}

PortBlockLoad LoadUnplacedBlock(uint8_t* base, const std::filesystem::path& game_folder) {
  ApplyBuiltInBlock(base);
  return LoadPortBlockFile(base, game_folder);
}

}  // namespace tb
