#pragma once
// The window shell: the one main window with its web view, the private
// scheme that serves the interface and carries the command bridge, and the
// shell facilities the commands use.

#include <expected>
#include <memory>
#include <string>

#include "app.h"
#include "registry.h"
#include "runtime.h"
#include "shell/assets.h"
#include "shell/port.h"

namespace tarnwell::shell {

class GtkShell : public Shell {
 public:
  // Starts GTK; the sentence says why it could not.
  static std::expected<std::unique_ptr<GtkShell>, std::string> start();
  ~GtkShell() override;

  // A script the web view runs at the end of every page load, before the
  // window opens. Only measuring builds use it; the program users run adds none.
  void add_user_script(std::string source);

  // Opens the window `main` on the interface and runs until it is closed.
  void run(const Assets& assets, const Registry& registry, App& app, Runtime& runtime);

  void set_title(std::string_view title) override;
  std::filesystem::path config_dir() const override;
  std::filesystem::path data_dir() const override;
  void restart() override;

  // What the open window is made of; only window.cpp knows its insides.
  struct Parts;

 private:
  GtkShell() = default;
  std::unique_ptr<Parts> parts_;
};

}  // namespace tarnwell::shell
