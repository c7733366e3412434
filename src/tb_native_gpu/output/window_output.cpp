/*
 * Fits a picture into a window and records the draws that put it, and a UI layer over it, on a
 * target texture. Free functions turn settings text into an aspect and a rectangle; WindowOutput
 * builds its pipelines in Create and afterwards records into command lists owned by the caller.
 * DrawPicture comes before DrawUi, because it clears or covers the target while the UI is blended
 * over what is there. Descriptor sets and UI buffers are kept per frame slot and rewritten by the
 * CPU on each use, so the GPU must be done with a slot before it comes round again. DrawUi records
 * nothing until SetFont has succeeded.
 */
#include "tb_native_gpu/output/window_output.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>

#include "rex/logging.h"

// clang-format off
#include <cstdint>
#include "ui_layer_frag_spirv.h"
#include "ui_layer_vert_spirv.h"
#include "window_picture_frag_spirv.h"
#include "window_picture_vert_spirv.h"
// clang-format on

namespace tb::native {
namespace {

using namespace rex::render;

auto log() { return rex::GetLogger("krnl"); }

// Taking the array by reference keeps its length, so sizeof gives the size of the whole module in
// bytes: 100 words become a span of 400. With a pointer parameter it would be the size of the
// pointer.
template <size_t N>
std::span<const uint8_t> code_of(const uint32_t (&words)[N]) {
  return {reinterpret_cast<const uint8_t*>(words), sizeof(words)};
}

// Both pipelines read one texture and one sampler.
DescriptorSetDesc set_desc() {
  // Static because the returned description refers to this array after the function has ended.
  static const DescriptorRange ranges[] = {{DescriptorType::kTexture, 1, 0}, {DescriptorType::kSampler, 1, 1}};
  return {ranges, 2};
}

// Pushed as raw bytes, so the order and the 16-byte size have to match the constant block of the
// UI vertex shader.
struct UiConstants {
  float scale[2];
  float offset[2];
};

// Reads a setting as a number above zero. strtod stops at the first character it cannot use, so
// "16abc" counts as 16; missing, empty or non-numeric text gives nullopt.
std::optional<double> positive(const SettingText& setting, const char* name) {
  auto text = setting(name);
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text->c_str(), &end);
  // `end` still at the start means no number was read. Writing !(v > 0) instead of v <= 0 also
  // turns away NaN, and isfinite turns away "inf" and values that overflow a double.
  if (end == text->c_str() || !(v > 0) || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

PictureRect FitPicture(uint32_t width, uint32_t height, double aspect, bool keep_aspect) {
  // An unusable aspect (zero, negative, NaN, infinite) fills the window instead of failing, and
  // the zero test on height keeps the division below defined.
  if (!keep_aspect || width == 0 || height == 0 || !(aspect > 0) || !std::isfinite(aspect)) return {0, 0, width, height};
  const double window = double(width) / double(height);
  PictureRect r;
  if (window > aspect) {
    // Wider than the picture: bars left and right.
    r.height = height;
    // 1920x1080 at 4:3: the width is 1080 * 4/3 = 1440 and x is (1920 - 1440) / 2 = 240. The clamp
    // keeps a very narrow aspect from rounding to a width of 0; an odd pixel left over goes to the
    // right bar.
    r.width = uint32_t(std::clamp<int64_t>(std::llround(height * aspect), 1, width));
    r.x = int32_t((width - r.width) / 2);
  } else {
    r.width = width;
    // 1280x1024 at 16:9: the height is 1280 / (16/9) = 720 and y is (1024 - 720) / 2 = 152.
    r.height = uint32_t(std::clamp<int64_t>(std::llround(width / aspect), 1, height));
    r.y = int32_t((height - r.height) / 2);
  }
  return r;
}

double PictureAspect(const SettingText& setting, uint32_t scene_width, uint32_t scene_height) {
  const auto x = positive(setting, "present_aspect_x"), y = positive(setting, "present_aspect_y");
  // One setting alone is ignored: both have to parse, or the scene's size decides.
  if (x && y) return *x / *y;
  // A scene of height 0 falls back to 16:9. A width of 0 gives aspect 0, which FitPicture answers
  // with the whole window.
  return scene_height ? double(scene_width) / double(scene_height) : 16.0 / 9.0;
}

bool KeepsAspect(const SettingText& setting) {
  // The match is exact, so "False", "0" and empty text all keep the bars.
  auto text = setting("present_letterbox");
  return !text || *text != "false";
}

void LogPresentMode(const SwapChain& chain, bool vsync) {
  if (!vsync && chain.Mode() == PresentMode::kFifo) {
    log()->info("TBNATIVE swap chain {}x{}, V-Sync off, but the window offers no immediate or mailbox presents: "
                "FIFO, each frame waits for the display",
                chain.Width(), chain.Height());
    return;
  }
  log()->info("TBNATIVE swap chain {}x{}, V-Sync {}: {} presents", chain.Width(), chain.Height(), vsync ? "on" : "off",
              PresentModeName(chain.Mode()));
}

// Keeps a reference to the device, which therefore has to outlive this object. Both pipelines are
// built for `format`, so the targets given to the draw methods must have it too.
WindowOutput::WindowOutput(Device& device, Format format) : device_(device), format_(format) {}
WindowOutput::~WindowOutput() = default;

std::unique_ptr<WindowOutput> WindowOutput::Create(Device& device, Format format) {
  // The constructor is private, which std::make_unique cannot reach. When init fails, the
  // unique_ptr frees whatever had been made by then.
  std::unique_ptr<WindowOutput> output(new WindowOutput(device, format));
  if (!output->init()) {
    log()->warn("TBNATIVE the window picture's pipelines could not be made: a window of another size than the "
                "scene shows black");
    return nullptr;
  }
  return output;
}

// Builds in order of dependence: shaders and sampler, then layouts, then pipelines, then
// descriptor sets. Each group is checked before the next one uses its pointers.
bool WindowOutput::init() {
  SamplerDesc linear;
  linear.mip = Filter::kNearest;
  sampler_ = device_.CreateSampler(linear);
  picture_vs_ = device_.CreateShader(code_of(kWindowPictureVertexSpirv), "main", ShaderFormat::kSpirv);
  picture_ps_ = device_.CreateShader(code_of(kWindowPicturePixelSpirv), "main", ShaderFormat::kSpirv);
  ui_vs_ = device_.CreateShader(code_of(kUiLayerVertexSpirv), "main", ShaderFormat::kSpirv);
  ui_ps_ = device_.CreateShader(code_of(kUiLayerPixelSpirv), "main", ShaderFormat::kSpirv);
  if (!sampler_ || !picture_vs_ || !picture_ps_ || !ui_vs_ || !ui_ps_) return false;
  const DescriptorSetDesc set = set_desc();

  PipelineLayoutDesc picture_layout;
  picture_layout.sets = &set;
  picture_layout.set_count = 1;
  picture_layout_ = device_.CreatePipelineLayout(picture_layout);
  PushConstantRange push{0, sizeof(UiConstants), shader_stage::kVertex};
  // Copied so that both layouts have the same descriptor set at index 0; the UI's only adds the
  // push constants.
  PipelineLayoutDesc ui_layout = picture_layout;
  ui_layout.push_constant_ranges = &push;
  ui_layout.push_constant_count = 1;
  ui_layout_ = device_.CreatePipelineLayout(ui_layout);
  if (!picture_layout_ || !ui_layout_) return false;

  GraphicsPipelineDesc picture;
  picture.layout = picture_layout_.get();
  picture.vertex = picture_vs_.get();
  picture.pixel = picture_ps_.get();
  picture.colour_formats = {format_};
  picture_pipeline_ = device_.CreateGraphicsPipeline(picture);

  // Starts from the picture's description and so inherits its colour format and defaults. Whatever
  // is added to `picture` above this line reaches the UI pipeline as well.
  GraphicsPipelineDesc ui = picture;
  ui.layout = ui_layout_.get();
  ui.vertex = ui_vs_.get();
  ui.pixel = ui_ps_.get();
  ui.bindings = {{0, sizeof(rex::ui::UiVertex)}};
  // Offsets come from UiVertex itself, so its fields can move without a change here, but their
  // types must stay two floats, two floats and four bytes. Unorm hands the colour bytes to the
  // shader as 0 to 1.
  ui.attributes = {{0, 0, offsetof(rex::ui::UiVertex, x), Format::kR32G32Float},
                   {1, 0, offsetof(rex::ui::UiVertex, u), Format::kR32G32Float},
                   {2, 0, offsetof(rex::ui::UiVertex, colour), Format::kR8G8B8A8Unorm}};
  ui.blend.enable = true;
  ui_pipeline_ = device_.CreateGraphicsPipeline(ui);
  if (!picture_pipeline_ || !ui_pipeline_) return false;
  for (uint32_t i = 0; i < kFrameSlots; ++i) {
    picture_sets_[i] = device_.CreateDescriptorSet(set);
    ui_sets_[i] = device_.CreateDescriptorSet(set);
    if (!picture_sets_[i] || !ui_sets_[i]) return false;
  }
  return true;
}

void WindowOutput::DrawPicture(CommandList& list, uint32_t slot, const Texture& picture, const Texture& target,
                               const Framebuffer& framebuffer, PictureRect rect) {
  // Lets the caller pass a running frame number as the slot.
  slot %= kFrameSlots;
  list.Barriers(std::array{TextureBarrier{&picture, TextureLayout::kShaderRead},
                           TextureBarrier{&target, TextureLayout::kColorWrite}});
  list.SetFramebuffer(&framebuffer);
  // The bars; a picture that fills the window covers all of it anyway.
  if (rect.width != target.desc().width || rect.height != target.desc().height) list.ClearColor(0, {0, 0, 0, 1});
  // The picture can be another texture on each call, so the set is written anew; having one per
  // slot keeps that write away from sets that earlier frames still read.
  auto& set = *picture_sets_[slot];
  set.SetTexture(0, &picture, TextureLayout::kShaderRead);
  set.SetSampler(1, sampler_.get());
  list.SetPipeline(picture_pipeline_.get());
  list.SetGraphicsPipelineLayout(picture_layout_.get());
  list.SetGraphicsDescriptorSet(0, &set);
  const Viewport viewport{float(rect.x), float(rect.y), float(rect.width), float(rect.height), 0, 1};
  list.SetViewports(std::span(&viewport, 1));
  // Rect holds edges where Viewport holds a size: x 240 and width 1440 give a right edge of 1680.
  const Rect scissor{rect.x, rect.y, rect.x + int32_t(rect.width), rect.y + int32_t(rect.height)};
  list.SetScissors(std::span(&scissor, 1));
  // The picture pipeline declares no vertex input, so the shader has just the vertex index to
  // place the three corners from.
  list.Draw(3, 1, 0, 0);
}

void WindowOutput::SetFont(const rex::ui::UiFont& font) {
  // Expects tightly packed RGBA, 4 bytes a pixel: 512x256 needs 524288 bytes. The product is
  // formed in size_t so that it does not wrap at 32 bits.
  if (font.width == 0 || font.height == 0 || font.rgba.size() != size_t(font.width) * font.height * 4) return;
  TextureDesc d;
  d.width = font.width;
  d.height = font.height;
  d.format = Format::kR8G8B8A8Unorm;
  auto texture = device_.CreateTexture(d);
  auto staging = device_.CreateBuffer({font.rgba.size(), 0, HeapType::kUpload});
  if (!texture || !staging || !staging->Map()) return;
  std::memcpy(staging->Map(), font.rgba.data(), font.rgba.size());
  // Members change only after everything above has succeeded, so a failed call leaves the earlier
  // font in use. The staging buffer is kept because the copy is recorded later, in DrawUi.
  font_ = std::move(texture);
  font_staging_ = std::move(staging);
  font_width_ = font.width;
  font_height_ = font.height;
  font_uploaded_ = false;
}

void WindowOutput::DrawUi(CommandList& list, uint32_t slot, const Texture& target, const Framebuffer& framebuffer,
                          const rex::ui::UiFrame& ui) {
  slot %= kFrameSlots;
  // Returns before any barrier is recorded, so the target's layout is as the caller left it.
  if (ui.draws.empty() || !font_ || ui.width == 0 || ui.height == 0) return;
  UiBuffers& b = ui_buffers_[slot];
  const uint64_t vertex_bytes = ui.vertices.size() * sizeof(rex::ui::UiVertex);
  const uint64_t index_bytes = ui.indices.size() * sizeof(uint16_t);
  // The slot's earlier frame is done: its buffers can be written, or
  // replaced by larger ones, now.
  if (!b.vertices || b.vertices->desc().size < vertex_bytes)
    b.vertices = device_.CreateBuffer({std::max<uint64_t>(vertex_bytes * 2, 65536), buffer_usage::kVertex, HeapType::kUpload});
  // Grows to twice the need, so a UI that gets a little larger each frame does not reallocate each
  // time: 10000 bytes of indices get 20000, and 3000 get the minimum of 16384.
  if (!b.indices || b.indices->desc().size < index_bytes)
    b.indices = device_.CreateBuffer({std::max<uint64_t>(index_bytes * 2, 16384), buffer_usage::kIndex, HeapType::kUpload});
  if (!b.vertices || !b.indices || !b.vertices->Map() || !b.indices->Map()) return;
  std::memcpy(b.vertices->Map(), ui.vertices.data(), vertex_bytes);
  std::memcpy(b.indices->Map(), ui.indices.data(), index_bytes);

  // The flag is set when the copy is recorded, not when it has run, so this list must be submitted
  // for the atlas to be filled. SetFont clears the flag again.
  if (!font_uploaded_) {
    list.Barrier(font_.get(), TextureLayout::kCopyDest);
    list.CopyBufferToTexture(font_.get(), {}, font_staging_.get(), {0, font_width_, font_height_, 1, 0});
    font_uploaded_ = true;
  }
  list.Barriers(std::array{TextureBarrier{font_.get(), TextureLayout::kShaderRead},
                           TextureBarrier{&target, TextureLayout::kColorWrite}});
  list.SetFramebuffer(&framebuffer);
  auto& set = *ui_sets_[slot];
  set.SetTexture(0, font_.get(), TextureLayout::kShaderRead);
  set.SetSampler(1, sampler_.get());
  list.SetPipeline(ui_pipeline_.get());
  list.SetGraphicsPipelineLayout(ui_layout_.get());
  list.SetGraphicsDescriptorSet(0, &set);
  const float w = float(target.desc().width), h = float(target.desc().height);
  const Viewport viewport{0, 0, w, h, 0, 1};
  list.SetViewports(std::span(&viewport, 1));
  // Laid out for the window's size; the swap chain may not have followed a
  // resize yet.
  const float sx = w / float(ui.width), sy = h / float(ui.height);
  // Takes 0..ui.width to -1..1: at width 1280, x = 640 gives 640 * 2 / 1280 - 1 = 0. The viewport
  // then stretches the result over the target, so vertices need no sx or sy.
  const UiConstants constants{{2.0f / float(ui.width), 2.0f / float(ui.height)}, {-1.0f, -1.0f}};
  list.SetGraphicsPushConstants(0, std::span(reinterpret_cast<const uint8_t*>(&constants), sizeof(constants)));
  list.SetVertexBuffer(0, b.vertices.get(), 0);
  list.SetIndexBuffer(b.indices.get(), 0, false);
  const int32_t right = int32_t(target.desc().width), bottom = int32_t(target.desc().height);
  for (const auto& d : ui.draws) {
    // Skips a draw whose range lies outside this frame's data. The sum is made in 64 bits so that
    // a large first_index cannot wrap and pass.
    if (d.first_index + uint64_t(d.index_count) > ui.indices.size() || d.vertex_offset >= ui.vertices.size()) continue;
    // Scissors are in target pixels, so unlike the vertices they need sx and sy: for a 1280 wide
    // layout on a 1920 wide target, 100..200 becomes 150..300. Rounding outwards keeps partly
    // covered edge pixels, and the clamp keeps the rectangle on the target.
    const Rect clip{std::clamp(int32_t(std::floor(d.clip_left * sx)), 0, right),
                    std::clamp(int32_t(std::floor(d.clip_top * sy)), 0, bottom),
                    std::clamp(int32_t(std::ceil(d.clip_right * sx)), 0, right),
                    std::clamp(int32_t(std::ceil(d.clip_bottom * sy)), 0, bottom)};
    if (clip.right <= clip.left || clip.bottom <= clip.top) continue;
    list.SetScissors(std::span(&clip, 1));
    // The vertex offset is added to each 16-bit index, so draws can reach vertices beyond the
    // first 65536.
    list.DrawIndexed(d.index_count, 1, d.first_index, int32_t(d.vertex_offset), 0);
  }
}

}  // namespace tb::native
