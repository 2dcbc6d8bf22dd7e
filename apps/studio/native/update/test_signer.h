#pragma once
// Keys and signatures made by the real minisign tool, for tests: a key pair
// without a password in a folder of the test's own, made when the test
// runs, so no secret key is ever kept with the sources.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "base64.h"

namespace tarnwell::testing {

class Signer {
 public:
  explicit Signer(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    run("minisign -G -f -W -p " + quoted(folder_ / "key.pub") + " -s " + quoted(folder_ / "key.sec"));
  }

  // The two-line public key file.
  std::string public_key_file() const { return read(folder_ / "key.pub"); }
  // The key file as the build setting carries it.
  std::string public_key() const { return base64_encode(public_key_file()); }

  // The .minisig text for the bytes, prehashed as minisign signs today, or
  // in the older form that signs the bytes themselves.
  std::string sign(std::string_view bytes, std::string_view trusted_comment, bool legacy = false) const {
    auto message = folder_ / "message";
    std::ofstream(message, std::ios::binary) << bytes;
    EXPECT_EQ(trusted_comment.find('\''), std::string_view::npos);
    run("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + quoted(folder_ / "key.sec") + " -m " +
        quoted(message) + " -x " + quoted(folder_ / "message.minisig") + " -t '" + std::string(trusted_comment) +
        "'");
    return read(folder_ / "message.minisig");
  }

 private:
  static std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

  static std::string read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  static void run(const std::string& command) {
    int status = std::system((command + " >/dev/null 2>&1 </dev/null").c_str());
    ASSERT_EQ(status, 0) << "minisign failed (it comes with scripts/install-deps): " << command;
  }

  std::filesystem::path folder_;
};

// A fresh folder under the system's temporary folder, removed with the test.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "update-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace tarnwell::testing
