#pragma once
// The Dear ImGui layer of a window and the dialogs drawn in it.
#include <chrono>
#include <functional>
#include <vector>

#include "rex/ui/presenter.h"
#include "rex/ui/ui_frame.h"
#include "rex/ui/window.h"

struct ImGuiContext;
struct ImFontAtlas;
struct ImGuiStyle;
struct ImGuiIO;
struct SDL_Texture;

namespace rex::ui {

class ImGuiDrawer;

// The runtime's look for its own dialogs, handed to the app's style hook.
struct UIStyle {
  float font_size = 15.0f;
  float rounding = 4.0f;
};

class ImGuiDialog {
 public:
  explicit ImGuiDialog(ImGuiDrawer* drawer);
  virtual ~ImGuiDialog();
  ImGuiDialog(const ImGuiDialog&) = delete;
  ImGuiDialog& operator=(const ImGuiDialog&) = delete;

  ImGuiDrawer* imgui_drawer() const { return drawer_; }
  // Ends the dialog after the current frame: OnClose runs, then the drawer
  // deletes the dialog when it owns it (see deleted_on_close).
  void Close();
  bool closing() const { return closing_; }

  virtual void OnDraw(ImGuiIO& io) = 0;
  virtual void OnClose() {}
  // Dialogs the app holds (the developer overlays) are never deleted by the drawer.
  virtual bool deleted_on_close() const { return true; }

 private:
  friend class ImGuiDrawer;
  ImGuiDrawer* drawer_;
  bool closing_ = false;
};

class ImGuiDrawer : public UIDrawer, public WindowInputListener {
 public:
  using FontCallback = std::function<void(ImFontAtlas&)>;
  using StyleCallback = std::function<void(ImGuiStyle&, UIStyle&)>;

  ImGuiDrawer(Window* window, int order, FontCallback fonts = {}, StyleCallback style = {});
  ~ImGuiDrawer() override;

  Window* window() const { return window_; }
  void SetPresenter(Presenter* presenter);
  void SetImmediateDrawer(ImmediateDrawer* drawer) { immediate_drawer_ = drawer; }
  Presenter* presenter() const { return presenter_; }
  ImmediateDrawer* immediate_drawer() const { return immediate_drawer_; }

  void AddDialog(ImGuiDialog* dialog);
  void RemoveDialog(ImGuiDialog* dialog);
  size_t dialog_count() const { return dialogs_.size(); }
  bool HasDialog(const ImGuiDialog* dialog) const;

  // ImGui wants the mouse or keyboard now (a dialog has them).
  bool WantsInput() const;
  ImGuiContext* context() const { return context_; }

  // Builds one ImGui frame of every dialog; a presenter then renders it.
  void Draw(Presenter& presenter) override;
  // The frame without rendering, for runs without a presenter.
  void BuildFrame();
  // The frame BuildFrame built last in plain form, for a renderer of its
  // own; runs that sample another texture than the font atlas (the SDL
  // presenter's pictures) and callbacks are left out.
  void CopyFrame(UiFrame& out);
  // The font atlas's texels (the atlas is built on first use).
  UiFont FontTexels();

  void OnKeyDown(KeyEvent& e) override;
  void OnKeyUp(KeyEvent& e) override;
  void OnMouseDown(MouseEvent& e) override;
  void OnMouseMove(MouseEvent& e) override;
  void OnMouseUp(MouseEvent& e) override;
  void OnMouseWheel(MouseEvent& e) override;
  void OnTextInput(const char* utf8) override;

 private:
  void EnsureFontTexture(SDL_Renderer* renderer);
  void Render(SDL_Renderer* renderer);
  void ReleaseFontTexture();

  Window* window_;
  int order_;
  ImGuiContext* context_ = nullptr;
  Presenter* presenter_ = nullptr;
  ImmediateDrawer* immediate_drawer_ = nullptr;
  SDL_Texture* font_texture_ = nullptr;
  SDL_Renderer* font_renderer_ = nullptr;
  std::vector<ImGuiDialog*> dialogs_;
  std::chrono::steady_clock::time_point last_frame_;
};

}  // namespace rex::ui
