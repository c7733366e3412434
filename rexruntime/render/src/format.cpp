/*
 * Answers questions about formats, present modes and framebuffer size purely from the values
 * passed in, keeping no state of its own.
 */
#include "rex/render/render.h"

namespace rex::render {

uint32_t FormatBytesPerTexel(Format format) {
  switch (format) {
    case Format::kB8G8R8A8Unorm:
    case Format::kR8G8B8A8Unorm:
    case Format::kD32Float:
    case Format::kR32Typeless:
    case Format::kR32Float:
    case Format::kR10G10B10A2Unorm:
      return 4;
    default:
      return 0;
  }
}

bool IsDepthFormat(Format format) { return format == Format::kD32Float || format == Format::kR32Typeless; }

const char* PresentModeName(PresentMode mode) {
  switch (mode) {
    case PresentMode::kImmediate: return "immediate";
    case PresentMode::kMailbox: return "mailbox";
    default: return "FIFO";
  }
}

// FIFO is returned even when `offered` lacks its bit, so the caller gets a mode in every case.
// With vsync off and only mailbox offered, the immediate test fails and mailbox is returned.
PresentMode ChoosePresentMode(bool vsync, uint32_t offered) {
  if (vsync) return PresentMode::kFifo;
  for (PresentMode mode : {PresentMode::kImmediate, PresentMode::kMailbox})
    if (offered & present_modes::Bit(mode)) return mode;
  return PresentMode::kFifo;
}

// The first colour attachment decides; depth is used when that is missing or null, and 0 means
// neither exists.
uint32_t Framebuffer::width() const {
  if (!desc_.colour.empty() && desc_.colour[0]) return desc_.colour[0]->desc().width;
  return desc_.depth ? desc_.depth->desc().width : 0;
}

uint32_t Framebuffer::height() const {
  if (!desc_.colour.empty() && desc_.colour[0]) return desc_.colour[0]->desc().height;
  return desc_.depth ? desc_.depth->desc().height : 0;
}

}  // namespace rex::render
