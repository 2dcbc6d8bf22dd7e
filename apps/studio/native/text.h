#pragma once
// Small text rules shared by the commands that read what a user typed.

#include <string>
#include <string_view>

namespace tarnwell {

// Removes Unicode white space (the White_Space property) from both ends of
// UTF-8 text. Bytes that are not valid UTF-8 are kept as they are.
std::string_view trim_white_space(std::string_view text);

// True when the text is well-formed UTF-8.
bool valid_utf8(std::string_view text);

// The bytes as text: every byte that does not belong to valid UTF-8 becomes
// U+FFFD, so the text can always be written as JSON.
std::string lossy_utf8(std::string_view bytes);

// True when every byte is visible ASCII or a tab, as a header value the
// program reads must be.
bool visible_ascii(std::string_view text);

// True when the text holds an ASCII control character (U+0000 to U+001F, or
// U+007F): text that goes into a header line must not, since a line break
// there would end the line and start another of the sender's choosing.
bool has_control_character(std::string_view text);

}  // namespace tarnwell
