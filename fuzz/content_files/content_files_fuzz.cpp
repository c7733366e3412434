// Input: a flags byte, then three texts ended by 0 (a root name, a content
// name and a file path, as the guest would pass them) and the file's bytes.
// The content is created under the root, the path written and read back
// through the file calls; with flag 1 the bytes are then read as the save.
// Every file must land in the content's own folder, and a read must stay
// inside its 512-byte work buffer.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "../fuzz_guest_memory.h"
#include "consolelib/file_io.h"
#include "consolelib/user_services.h"
#include "players/local_players.h"

namespace {

using namespace tb;
namespace fs = std::filesystem;
namespace us = tb::user_services;

constexpr uint32_t kRoot = 0x50000000, kDescriptor = 0x50000100, kPath = 0x50000300, kData = 0x50001000;
constexpr uint32_t kSlot = 0x50010000, kBuffer = 0x50030000;
constexpr uint32_t kStackTop = 0x7FF00000;
constexpr uint64_t kXuid = 0xE000000000000001ull;
constexpr uint8_t kGuard = 0xA5;

// Removed at exit; never destroyed before that.
const fs::path& scratch() {
  static const fs::path* root = [] {
    std::string pattern = (fs::temp_directory_path() / "tb-content-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    auto* path = new fs::path(pattern);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(scratch(), ec);
    });
    return path;
  }();
  return *root;
}

std::string_view take_text(std::string_view& rest) {
  const size_t end = rest.find('\0');
  const std::string_view text = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return text;
}

void put_text(uint8_t* base, uint32_t at, std::string_view text, size_t limit) {
  text = text.substr(0, limit - 1);
  rex::WriteBytes(base, at, text.data(), text.size());
  Store8(base, at + static_cast<uint32_t>(text.size()), 0);
}

uint32_t call(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& f, std::initializer_list<uint32_t> args) {
  ctx.r1.u64 = kStackTop - 0x100;
  return CallGuest(ctx, base, f, args);
}

// Every entry below the content root is the user's folder, a content in it,
// or a file of that content.
void check_tree(const fs::path& folder) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(scratch(), ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it.depth() > 2) __builtin_trap();
    // Files of earlier contents were removed before this input.
    if (it.depth() == 2 && (folder.empty() || it->path().parent_path() != folder)) __builtin_trap();
  }
}

// The save read of the content's file: step until done.
void read_save(PPCContext& ctx, uint8_t* base, const fs::path& folder, std::string_view content,
               std::string_view bytes) {
  const std::string name(content.substr(0, content.find('\0')));
  if (!us::ValidContentName(name)) return;
  std::ofstream(folder / name, std::ios::binary) << bytes;
  rex::FillBytes(base, kSlot, 0, kPlayerSlotSize);
  auto& slot = SlotAt(base, kSlot);
  slot.user_index = 0;
  slot.device_id = us::kStorageDevice;
  put_text(base, kSlot + static_cast<uint32_t>(offsetof(PlayerSlot, save_file_name)), content, 42);
  rex::FillBytes(base, kBuffer, kGuard, 0x1000);
  for (uint32_t i = 0; i < kSlotWorkBufferCount; ++i) Store32(base, kSlotWorkBuffers + 4 * i, kBuffer);
  Store32(base, kSlotBuffersInUse, 0);
  Store32(base, kSlotBufferSizeWord, kSaveDataSize);
  if (call(ctx, base, slots::StartReadSaveContent, {kSlot}) == 0) return;
  const uint32_t request = kSlot + static_cast<uint32_t>(offsetof(PlayerSlot, save_request));
  uint32_t r = user_services::kPending;
  for (int i = 0; i < 8 && r == user_services::kPending; ++i) r = call(ctx, base, slots::ReadSaveContent, {request});
  if (r == 0 && bytes.size() != kSaveDataSize) __builtin_trap();
  for (uint32_t b = kSaveDataSize; b < 0x1000; ++b)
    if (Load8(base, kBuffer + b) != kGuard) __builtin_trap();
  if (us::MountedContentCount() != 0 || fileio::OpenHandleCount() != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t* base = fuzz::GuestMemoryForRun();
  PPCContext ctx{};
  us::Reset();
  us::SetContentRoot(scratch());
  us::SetCompletionFrames(0);
  us::SetUser(0, {us::kSignedInLocally, "P", kXuid, {}});
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(scratch(), ec)) fs::remove_all(entry.path(), ec);

  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view root = take_text(rest), content = take_text(rest), path = take_text(rest);
  const std::string_view bytes = rest.substr(0, 0x1000);
  put_text(base, kRoot, root, 64);
  rex::FillBytes(base, kDescriptor, 0, us::kDescriptorSize);
  Store32(base, kDescriptor + us::kDescriptorDevice, us::kStorageDevice);
  put_text(base, kDescriptor + us::kDescriptorFileName, content, 48);
  call(ctx, base, slots::__imp__XamContentCreateEx, {0, kRoot, kDescriptor, 50, 0, 0, 0});
  const std::string root_text(root.substr(0, root.find('\0')));
  const auto folder = us::MountedContentFolder(root_text);

  put_text(base, kPath, path, 256);
  const std::string path_text(reinterpret_cast<const char*>(rex::GuestToHost(base, kPath)));
  if (const auto mapped = fileio::MapContentPath(path_text); mapped && (!folder || mapped->parent_path() != *folder))
    __builtin_trap();
  rex::WriteBytes(base, kData, bytes.data(), bytes.size());
  const uint32_t w = call(ctx, base, slots::SystemFileOpen, {kPath, fileio::kGenericWrite, 0, 0, fileio::kCreateAlways, 0, 0});
  if (w != fileio::kInvalidHandle) {
    if (!folder) __builtin_trap();
    call(ctx, base, slots::SystemFileWrite, {w, kData, static_cast<uint32_t>(bytes.size()), 0, 0});
    call(ctx, base, slots::SystemHandleClose, {w});
  }
  const uint32_t r = call(ctx, base, slots::SystemFileOpen, {kPath, fileio::kGenericRead, 1, 0, fileio::kOpenExisting, 0, 0});
  if (r != fileio::kInvalidHandle) call(ctx, base, slots::SystemHandleClose, {r});
  check_tree(folder.value_or(fs::path{}));

  if ((data[0] & 1) != 0 && folder) {
    call(ctx, base, slots::__imp__XamContentClose, {kRoot, 0});
    // The save's path is "<root>:\<content>", as the image's format builds it.
    put_text(base, kContentRootName, root_text, 64);
    put_text(base, kSavePathFormat, "%s:\\%s", 16);
    read_save(ctx, base, *folder, content, bytes);
  }
  us::Reset();
  return 0;
}
