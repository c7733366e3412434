#include "rex/runtime.h"

#include <chrono>
#include <fstream>
#include <system_error>
#include <vector>

#include "rex/filesystem.h"
#include "rex/logging.h"
#include "rex/system/audio_system.h"
#include "rex/system/graphics_system.h"
#include "rex/system/input_system.h"
#include "rex/system/kernel_state.h"

namespace rex {
namespace {

// Larger than any image the guest range can hold, with its headers.
constexpr uintmax_t kMaxModuleFileSize = 256u << 20;

std::shared_ptr<spdlog::logger> core() { return GetLogger("core"); }

}  // namespace

RuntimeConfig::RuntimeConfig() = default;
RuntimeConfig::~RuntimeConfig() = default;
RuntimeConfig::RuntimeConfig(RuntimeConfig&&) noexcept = default;
RuntimeConfig& RuntimeConfig::operator=(RuntimeConfig&&) noexcept = default;

namespace kernel {
void InitializeKernel(Runtime* runtime, system::KernelState* kernel_state) {
  system::set_kernel_state(kernel_state);
}
}  // namespace kernel

Runtime::Runtime(std::filesystem::path game_data_root, std::filesystem::path user_data_root,
                 std::filesystem::path update_data_root, std::filesystem::path cache_root,
                 std::filesystem::path metadata_root)
    : game_data_root_(std::move(game_data_root)),
      user_data_root_(std::move(user_data_root)),
      update_data_root_(std::move(update_data_root)),
      cache_root_(std::move(cache_root)),
      metadata_root_(std::move(metadata_root)) {}

Runtime::~Runtime() {
  // Systems first: they may still hold guest callbacks.
  input_.reset();
  audio_.reset();
  graphics_.reset();
  if (!kernel_state_) return;
  kernel_state_->TerminateTitle();
  // Translated code has no points where a thread could be stopped: a guest
  // thread still inside guest code keeps its memory and kernel state until
  // the process ends, rather than running on freed memory.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  while (kernel_state_->running_thread_count() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (size_t left = kernel_state_->running_thread_count()) {
    core()->warn("Runtime: {} guest thread(s) still running at shutdown; their memory stays until exit",
                 left);
    (void)kernel_state_.release();
    (void)new std::vector<GuestFunctionPair>(std::move(built_table_));
    (void)memory_.release();
    return;
  }
  if (system::kernel_state() == kernel_state_.get()) system::set_kernel_state(nullptr);
  if (CurrentGuestBase() == memory_->base()) SetCurrentGuestBase(nullptr);
}

X_STATUS Runtime::Setup(const PPCImageInfo& image_info, RuntimeConfig config) {
  if (set_up_) return X_STATUS_UNSUCCESSFUL;
  image_info_ = image_info;
  if (!memory_->Reserve()) return X_STATUS_NO_MEMORY;
  SetCurrentGuestBase(memory_->base());

  const GuestFunctionPair* table = reinterpret_cast<const GuestFunctionPair*>(image_info.function_table);
  if (!table) {
    built_table_ = BuildFunctionTable();
    table = built_table_.data();
  }
  SetFunctionTable(table);
  FillIndirectTable(memory_->base(), table);

  dispatcher_ = std::make_unique<runtime::FunctionDispatcher>(memory_->base());
  kernel_state_ = std::make_unique<system::KernelState>(memory_->base());
  graphics_ = std::move(config.graphics);
  if (config.audio_factory) {
    audio_ = config.audio_factory(dispatcher_.get());
    if (audio_ && XFailed(audio_->Setup())) core()->warn("Runtime: no audio output; the game runs silent");
  }
  if (config.input_factory) input_ = config.input_factory(false);
  if (config.kernel_init) config.kernel_init(this, kernel_state_.get());
  // The console's "game:" device, for the game's own file calls.
  filesystem::SetGameDataRoot(game_data_root_);
  set_up_ = true;
  return X_STATUS_SUCCESS;
}

std::filesystem::path Runtime::ResolveGamePath(std::string_view guest_path) const {
  return filesystem::MapGuestPath(game_data_root_, guest_path).value_or(std::filesystem::path());
}

X_STATUS Runtime::LoadXexImage(std::string_view module_path) {
  if (!set_up_) return X_STATUS_UNSUCCESSFUL;
  auto host = ResolveGamePath(module_path);
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(host, ec);
  if (ec || !std::filesystem::is_regular_file(host, ec)) {
    core()->error("XEX loader: {} cannot be read", host.string());
    return X_STATUS_NO_SUCH_FILE;
  }
  if (size > kMaxModuleFileSize) {
    core()->error("XEX loader: {} is {} bytes, larger than any console image", host.string(), size);
    return X_STATUS_INVALID_IMAGE_FORMAT;
  }
  std::vector<uint8_t> file(size);
  std::ifstream in(host, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(file.data()), std::streamsize(size))) {
    core()->error("XEX loader: reading {} failed", host.string());
    return X_STATUS_NO_SUCH_FILE;
  }

  XexParseResult parsed = ParseXexHeader(file);
  if (!parsed.info) {
    core()->error("XEX loader: {}: {}", host.string(), parsed.error);
    return X_STATUS_INVALID_IMAGE_FORMAT;
  }
  const XexInfo& info = *parsed.info;
  if (info.encryption != 0 || info.compression != 0) {
    core()->error("XEX loader: {} is stored encrypted ({}) or compressed ({}); only plain images load",
                  host.string(), info.encryption, info.compression);
    return X_STATUS_NOT_SUPPORTED;
  }
  // Translated code is bound to the image's addresses: it must land exactly
  // where the translation expects it, and fit there.
  if (info.load_address != image_info_.image_base) {
    core()->error("XEX loader: {} loads at 0x{:08X}, not at the image base 0x{:08X}", host.string(),
                  info.load_address, image_info_.image_base);
    return X_STATUS_INVALID_IMAGE_FORMAT;
  }
  if (info.image_size == 0 || info.image_size > image_info_.image_size) {
    core()->error("XEX loader: {} has an image of {} bytes; the image range holds {}", host.string(),
                  info.image_size, image_info_.image_size);
    return X_STATUS_INVALID_IMAGE_FORMAT;
  }
  if (uint64_t(info.data_offset) + info.image_size > file.size()) {
    core()->error("XEX loader: {} ends before its image does", host.string());
    return X_STATUS_INVALID_IMAGE_FORMAT;
  }
  if (info.entry_point < image_info_.code_base ||
      info.entry_point >= image_info_.code_base + image_info_.code_size) {
    core()->error("XEX loader: {} enters at 0x{:08X}, outside the translated code", host.string(),
                  info.entry_point);
    return X_STATUS_INVALID_IMAGE_FORMAT;
  }

  WriteBytes(memory_->base(), info.load_address, file.data() + info.data_offset, info.image_size);
  module_ = std::make_unique<LoadedModule>(LoadedModule{std::string(module_path), info});
  kernel_state_->set_title_id(info.title_id);
  core()->info("XEX loader: {} placed at 0x{:08X} ({} bytes), entry 0x{:08X}, title {:08X}",
               std::string(module_path), info.load_address, info.image_size, info.entry_point,
               info.title_id);
  return X_STATUS_SUCCESS;
}

system::XThread* Runtime::PrepareModuleLaunch() {
  if (!module_ || !kernel_state_) return nullptr;
  return new system::XThread(kernel_state_.get(), memory_->base(), module_->info.entry_point,
                             module_->info.stack_size);
}

}  // namespace rex
