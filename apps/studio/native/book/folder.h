#pragma once
// The book folder, held for one piece of book work against every other copy
// of the app. Each window is a process of its own, and the book lock of
// Stations only keeps the threads of one process apart; without this, two
// windows could each read the book, change it and write it back, and the
// later write would wipe out the earlier change.
//
// The lock is an advisory lock (flock) on the file stations.lock in the
// folder. While the folder does not exist yet there is no file to lock, and
// making one would write into a folder that a mere look at the book must
// leave alone; the folder above it is locked instead, and the book folder is
// then made with its lock already held (see make).

#include <expected>
#include <filesystem>
#include <string>

namespace tarnwell {

class BookFolder {
 public:
  // Waits until no other copy of the app works on this book, then holds it
  // until destroyed. When the lock cannot be had because nothing can be
  // written there at all, the folder is held without it: with nothing
  // writable there is nothing to keep apart.
  static BookFolder hold(std::filesystem::path path);

  BookFolder(BookFolder&& other) noexcept;
  BookFolder& operator=(BookFolder&&) = delete;
  ~BookFolder();

  const std::filesystem::path& path() const { return path_; }

  // Makes the folder with its parents if it is missing, or answers the
  // system's description of the failure.
  std::expected<void, std::string> make();

 private:
  explicit BookFolder(std::filesystem::path path) : path_(std::move(path)) {}

  std::filesystem::path path_;
  int lock_fd_ = -1;    // stations.lock, while the folder exists
  int parent_fd_ = -1;  // the folder above, while the book folder does not exist
};

}  // namespace tarnwell
