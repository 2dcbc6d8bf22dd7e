#pragma once
// The port through which commands reach the window shell. The GTK shell
// implements it for the app, and tarnwell-invoke implements it without a
// window, so every command runs in tests as it runs in the app. Commands
// include it, so it stays plain C++ that knows nothing of GTK.

#include <filesystem>
#include <string_view>

namespace tarnwell {

class Shell {
 public:
  virtual ~Shell() = default;
  // The title of the main window.
  virtual void set_title(std::string_view title) = 0;
  // The per-user configuration folder named after the application identifier.
  virtual std::filesystem::path config_dir() const = 0;
  // The per-user data folder named after the application identifier.
  virtual std::filesystem::path data_dir() const = 0;
  // Starts the program again, once an update has replaced it.
  virtual void restart() = 0;
};

}  // namespace tarnwell
