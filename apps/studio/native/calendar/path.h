#pragma once
// Where the calendar commands read and write: the path a user pasted or
// dropped, made into a whole path, and the user's home and downloads folders.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwell {

// The user's home folder: HOME, else the password database. The failure is
// the system's description of why there is none.
std::expected<std::filesystem::path, std::string> home_folder();

// The downloads folder named by the desktop's user-directories file
// (XDG_DOWNLOAD_DIR in user-dirs.dirs), else the home folder. The failure is
// the system's description of why there is no home folder either.
std::expected<std::filesystem::path, std::string> downloads_folder();

// The downloads folder named in the text of a user-directories file, or
// nothing when the file names none, names the home folder itself (the
// desktop's way of saying "none"), or gives a relative path.
std::optional<std::string> user_dirs_download(std::string_view contents,
                                              std::optional<std::string_view> home);

// Turns what the user pasted or dropped into a whole path: the words
// "Saved as " and surrounding quotes are dropped, a file:// address is
// decoded and ~ stands for the home folder. The failure is the sentence the
// user reads.
std::expected<std::string, std::string> expand_path(std::string_view given,
                                                    std::optional<std::string_view> home);

// True when the last component of the path is a plain name whose extension
// is "ics" in any case, with something before the dot.
bool is_ics(std::string_view path);

// The last component of a path: the text after its last "/".
std::string_view last_component(std::string_view path);

}  // namespace tarnwell
