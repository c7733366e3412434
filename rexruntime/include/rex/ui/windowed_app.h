#pragma once
// The base of a windowed program: its context, name and positional options.
#include <map>
#include <string>
#include <vector>

#include "rex/ui/windowed_app_context.h"

namespace rex::ui {

class WindowedApp {
 public:
  WindowedApp(WindowedAppContext& app_context, std::string name, std::string positional_usage = {})
      : app_context_(app_context), name_(std::move(name)), positional_usage_(std::move(positional_usage)) {}
  virtual ~WindowedApp() = default;
  WindowedApp(const WindowedApp&) = delete;
  WindowedApp& operator=(const WindowedApp&) = delete;

  WindowedAppContext& app_context() const { return app_context_; }
  const std::string& name() const { return name_; }
  const std::string& positional_usage() const { return positional_usage_; }
  const std::vector<std::string>& positional_option_names() const { return positional_names_; }
  std::map<std::string, std::string>& positional_options() { return positional_values_; }

  virtual bool OnInitialize() = 0;
  virtual void OnDestroy() {}

 protected:
  void AddPositionalOption(std::string name) { positional_names_.push_back(std::move(name)); }

 private:
  WindowedAppContext& app_context_;
  std::string name_;
  std::string positional_usage_;
  std::vector<std::string> positional_names_;
  std::map<std::string, std::string> positional_values_;
};

// Positional arguments go to the app's declared positional options, in
// order; arguments beyond them are ignored.
void StorePositionalOptions(WindowedApp& app, const std::vector<std::string>& arguments);

}  // namespace rex::ui
