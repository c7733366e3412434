// Swap chains on an X11 window's surface.
#include <algorithm>

#include "vk_objects.h"
// The window-system headers last: they define short macro names.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace rex::render::vk {
namespace {

// Owns the surface, the swap chain and one texture per image. The constructor only stores its
// arguments: the creator sets surface and then calls Resize, which builds the first chain as well
// as later ones.
class VkSwapChainImpl final : public SwapChain {
 public:
  VkSwapChainImpl(Context& c, Format format, uint32_t count) : c_(c), format_(format), wanted_count_(count) {}
  ~VkSwapChainImpl() override {
    // The order matters: the views look into the swap chain's images, and the swap chain must go
    // before its surface.
    textures_.clear();
    if (swapchain_) vkDestroySwapchainKHR(c_.device, swapchain_, nullptr);
    if (surface) vkDestroySurfaceKHR(c_.instance, surface, nullptr);
  }
  uint32_t TextureCount() const override { return uint32_t(textures_.size()); }
  const Texture* GetTexture(uint32_t i) const override { return i < textures_.size() ? textures_[i].get() : nullptr; }
  // Waits without a time limit for an image. A suboptimal result still hands one over, so it
  // counts as success but marks the chain stale; an out-of-date one gives no image and returns
  // false. Before the first successful Resize there is nothing to acquire.
  bool AcquireTexture(Semaphore* signal, uint32_t* index) override {
    if (!swapchain_) return false;
    VkSemaphore s = signal ? static_cast<VkSemaphoreImpl*>(signal)->semaphore : VK_NULL_HANDLE;
    VkResult r = c_.note(vkAcquireNextImageKHR(c_.device, swapchain_, UINT64_MAX, s, VK_NULL_HANDLE, index));
    if (r == VK_SUBOPTIMAL_KHR || r == VK_ERROR_OUT_OF_DATE_KHR) stale_ = true;
    return r == VK_SUCCESS || r == VK_SUBOPTIMAL_KHR;
  }
  bool Present(uint32_t index, std::span<Semaphore* const> waits) override {
    std::vector<VkSemaphore> w;
    // Presentation waits on these, so the work that signals them must already be submitted.
    for (auto* s : waits) w.push_back(static_cast<VkSemaphoreImpl*>(s)->semaphore);
    VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    info.waitSemaphoreCount = uint32_t(w.size());
    info.pWaitSemaphores = w.data();
    info.swapchainCount = 1;
    info.pSwapchains = &swapchain_;
    info.pImageIndices = &index;
    VkResult r = c_.note(vkQueuePresentKHR(c_.queue, &info));
    if (r == VK_SUBOPTIMAL_KHR || r == VK_ERROR_OUT_OF_DATE_KHR) stale_ = true;
    // Presenting moves the image out of our hands; the next write starts afresh.
    if (index < textures_.size()) textures_[index]->layout = VK_IMAGE_LAYOUT_UNDEFINED;
    return r == VK_SUCCESS || r == VK_SUBOPTIMAL_KHR;
  }
  // Builds a new chain from the surface's present size and the current vsync wish, then replaces
  // the old one. On success, pointers obtained from GetTexture earlier are dangling and must be
  // fetched again.
  bool Resize() override {
    // The old views and images are destroyed below, so no submitted work may still be using them.
    vkDeviceWaitIdle(c_.device);
    VkSurfaceCapabilitiesKHR caps{};
    vkGetPhysicalDeviceSurfaceCapabilitiesKHR(c_.physical, surface, &caps);
    VkExtent2D extent = caps.currentExtent;
    // Vulkan reports this width when the surface takes its size from the swap chain, so a default
    // size is chosen.
    if (extent.width == UINT32_MAX) extent = {1280, 720};
    // A swap chain cannot have an empty extent. The existing chain and its textures are left in
    // place.
    if (!extent.width || !extent.height) return false;
    // Raises the wanted count to the surface's minimum, then cuts it to the maximum, where 0 means
    // no limit. Wanting 2 with a minimum of 3 gives 3; wanting 5 with a maximum of 4 gives 4.
    uint32_t count = std::max(wanted_count_, caps.minImageCount);
    if (caps.maxImageCount) count = std::min(count, caps.maxImageCount);
    offered_ = offered_modes();
    const PresentMode mode = ChoosePresentMode(vsync_, offered_);
    // A read-back of what is shown copies from the swap chain's textures.
    const bool copy_source = (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) != 0;
    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = surface;
    info.minImageCount = count;
    info.imageFormat = to_vk(format_);
    info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    // Requested only where the surface supports it, since an unsupported usage is not valid at
    // creation. CopySource tells callers which case applies.
    if (copy_source) info.imageUsage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = caps.currentTransform;
    info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    info.presentMode = to_vk_mode(mode);
    info.clipped = VK_TRUE;
    info.oldSwapchain = swapchain_;
    VkSwapchainKHR next = VK_NULL_HANDLE;
    if (vkCreateSwapchainKHR(c_.device, &info, nullptr, &next) != VK_SUCCESS) return false;
    // Views go before the chain that owns their images.
    textures_.clear();
    if (swapchain_) vkDestroySwapchainKHR(c_.device, swapchain_, nullptr);
    swapchain_ = next;
    // Set only once the new chain exists, so the getters for mode, size and copy support describe
    // the chain in use.
    mode_ = mode;
    copy_source_ = copy_source;
    stale_ = false;
    width_ = extent.width;
    height_ = extent.height;
    // The first call asks for the number, the second fills the list. The driver may make more
    // images than the minimum requested, so TextureCount can exceed the wanted count.
    uint32_t n = 0;
    vkGetSwapchainImagesKHR(c_.device, swapchain_, &n, nullptr);
    std::vector<VkImage> images(n);
    vkGetSwapchainImagesKHR(c_.device, swapchain_, &n, images.data());
    for (VkImage image : images) {
      TextureDesc d;
      d.width = width_;
      d.height = height_;
      d.format = format_;
      d.usage = texture_usage::kRenderTarget;
      auto t = std::make_unique<SwapTexture>(c_, d);
      t->image = image;
      VkImageViewCreateInfo v{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
      v.image = image;
      v.viewType = VK_IMAGE_VIEW_TYPE_2D;
      v.format = to_vk(format_);
      v.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
      vkCreateImageView(c_.device, &v, nullptr, &t->view);
      textures_.push_back(std::move(t));
    }
    return true;
  }
  uint32_t Width() const override { return width_; }
  uint32_t Height() const override { return height_; }
  // Only stores the wish; the present mode changes at the next successful Resize.
  void SetVsync(bool on) override { vsync_ = on; }
  PresentMode Mode() const override { return mode_; }
  uint32_t OfferedModes() const override { return offered_; }
  bool Stale() const override { return stale_; }
  bool CopySource() const override { return copy_source_; }

  static VkPresentModeKHR to_vk_mode(PresentMode mode) {
    switch (mode) {
      case PresentMode::kImmediate: return VK_PRESENT_MODE_IMMEDIATE_KHR;
      case PresentMode::kMailbox: return VK_PRESENT_MODE_MAILBOX_KHR;
      // FIFO is the mode Vulkan requires a surface to support, which makes it the fallback.
      default: return VK_PRESENT_MODE_FIFO_KHR;
    }
  }

  // Collects the surface's modes as a bit set, or 0 if the query fails. A surface with FIFO and
  // mailbox yields those two bits; modes with no PresentMode counterpart, such as relaxed FIFO,
  // match nothing and are dropped.
  uint32_t offered_modes() const {
    uint32_t n = 0;
    if (vkGetPhysicalDeviceSurfacePresentModesKHR(c_.physical, surface, &n, nullptr) != VK_SUCCESS) return 0;
    std::vector<VkPresentModeKHR> modes(n);
    // Vulkan's errors are negative, so the positive VK_INCOMPLETE is not treated as a failure.
    if (vkGetPhysicalDeviceSurfacePresentModesKHR(c_.physical, surface, &n, modes.data()) < VK_SUCCESS) return 0;
    uint32_t bits = 0;
    for (VkPresentModeKHR m : modes) {
      for (PresentMode mode : {PresentMode::kFifo, PresentMode::kImmediate, PresentMode::kMailbox})
        if (m == to_vk_mode(mode)) bits |= present_modes::Bit(mode);
    }
    return bits;
  }

  // A swap-chain image: the view is ours, the image the swap chain's.
  struct SwapTexture : VkTextureImpl {
    // The base gets a null context, which makes its destructor return before it destroys the
    // image. The context is kept here instead, for destroying the view.
    SwapTexture(Context& c, const TextureDesc& d) : VkTextureImpl(nullptr, d), ctx(c) {}
    ~SwapTexture() override { vkDestroyImageView(ctx.device, view, nullptr); }
    Context& ctx;
  };

  Context& c_;
  Format format_;
  uint32_t wanted_count_;
  // Assigned by CreateSwapChain, destroyed by this class.
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  VkSwapchainKHR swapchain_ = VK_NULL_HANDLE;
  std::vector<std::unique_ptr<SwapTexture>> textures_;
  uint32_t width_ = 0, height_ = 0;
  bool vsync_ = true;
  PresentMode mode_ = PresentMode::kFifo;
  uint32_t offered_ = 0;
  bool stale_ = false;
  bool copy_source_ = false;
};

}  // namespace

// Makes an X11 surface for the SDL window, checks that the queue family can present to it and
// builds the first chain. Any failure returns null.
std::unique_ptr<SwapChain> VkDeviceImpl::CreateSwapChain(CommandQueue*, WindowHandle window, uint32_t count, Format format,
                                                         uint32_t) {
  // volk leaves these function pointers null when the extensions behind them are not loaded.
  if (!vkCreateXlibSurfaceKHR || !vkCreateSwapchainKHR || !window.sdl_window) return nullptr;
  SDL_SysWMinfo wm;
  // SDL reads the version from the structure to learn its layout, so it must be filled in before
  // the query.
  SDL_VERSION(&wm.version);
  if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window.sdl_window), &wm) || wm.subsystem != SDL_SYSWM_X11) {
    log()->warn("Vulkan swap chain: the window is not an X11 window");
    return nullptr;
  }
  auto s = std::make_unique<VkSwapChainImpl>(*c_, format, count);
  VkXlibSurfaceCreateInfoKHR info{VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR};
  info.dpy = wm.info.x11.display;
  info.window = wm.info.x11.window;
  if (vkCreateXlibSurfaceKHR(c_->instance, &info, nullptr, &s->surface) != VK_SUCCESS) return nullptr;
  VkBool32 supported = VK_FALSE;
  vkGetPhysicalDeviceSurfaceSupportKHR(c_->physical, c_->family, s->surface, &supported);
  // From here on s owns the surface, so an early return destroys it too.
  if (!supported) return nullptr;
  // Also fails while the window has no area, so a swap chain cannot be created for it in that
  // state.
  if (!s->Resize()) return nullptr;
  return s;
}

}  // namespace rex::render::vk
