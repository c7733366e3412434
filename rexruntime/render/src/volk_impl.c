/* The Vulkan meta-loader, compiled from Debian's package (libvulkan-volk-dev). */
#include <volk.c>
