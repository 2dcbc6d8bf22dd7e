#pragma once
// Private key files: where a station's key goes when the desktop secret store
// cannot take it. The folder is the owner's alone (mode 0700) and so is each
// file (mode 0600), from the first byte written.
//
// The keys folder is only ever worked in when it is a folder of this user,
// opened without following a link at its name, and every key file is named
// inside that open folder: nothing planted in the book folder can send a
// key read, a key written or a key removed anywhere else, nor change the
// mode of another folder.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "files.h"

namespace tarnwell {

class KeysFolder {
 public:
  // The folder as it is, or the system's description of why it cannot be
  // worked in: missing, a link, or not a folder of this user.
  static std::expected<KeysFolder, std::string> open(const std::filesystem::path& keys);

  // The folder, made first when it is missing (inside a book folder that
  // exists), and closed to everyone but the owner, also when an older
  // version made it open.
  static std::expected<KeysFolder, std::string> make(const std::filesystem::path& keys);

  // A key file's text as it is, or the description of why it cannot be read.
  std::expected<std::string, std::string> read(const std::string& name) const;

  // Puts the key into the file whole, replacing any older file in one step;
  // the system's description of a failure.
  std::expected<void, std::string> write(const std::string& name, std::string_view key) const;

  // Removes a key file; a missing file or a failure is not reported.
  void remove(const std::string& name) const;

  // Whether the folder holds a key file of this name: a regular file, which
  // is then closed to everyone but the owner (an older version may have
  // left it open).
  bool holds(const std::string& name) const;

  int fd() const { return folder_.get(); }

 private:
  explicit KeysFolder(Descriptor folder) : folder_(std::move(folder)) {}

  Descriptor folder_;
};

}  // namespace tarnwell
