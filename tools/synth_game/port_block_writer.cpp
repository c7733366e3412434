/*
 * Puts values into the port's block inside guest memory, every write passing one range check, then
 * turns the finished block into records and saves them.
 */
#include "port_block_writer.h"

#include <bit>
#include <fstream>
#include <span>

#include "image_constants.h"
#include "tb_app/port_block.h"

namespace tb::synth {

bool PortBlockWriter::writable(uint32_t address, uint32_t size) {
  // Summed in 64 bits, so an address near 0xFFFFFFFF cannot wrap round and pass; a 4-byte value
  // may start at offset kPortBlockSize - 4 at the latest.
  if (address < kUnplacedBase || uint64_t{address} + size > uint64_t{kUnplacedBase} + kPortBlockSize) {
    ++refused_;
    return false;
  }
  return true;
}

bool PortBlockWriter::Put32(uint32_t address, uint32_t value) {
  if (!writable(address, 4)) return false;
  rex::Store32(image_.base(), address, value);
  return true;
}

bool PortBlockWriter::PutF32(uint32_t address, float value) { return Put32(address, std::bit_cast<uint32_t>(value)); }

bool PortBlockWriter::Put8(uint32_t address, uint8_t value) {
  if (!writable(address, 1)) return false;
  rex::Store8(image_.base(), address, value);
  return true;
}

bool SavePortBlock(const GuestImage& image, const std::filesystem::path& out) {
  // Views the live guest memory without copying, so values put later miss the file.
  const std::span<const uint8_t> block(image.base() + kUnplacedBase, kPortBlockSize);
  const auto bytes = PortBlockFileBytes(PortBlockRecordsOf(block));
  std::ofstream file(out / kPortBlockFileName, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace tb::synth
