#pragma once
// The command line's one question: which version is this?

namespace tarnwell {

// True when any argument after the program's name is exactly "--version" or
// "-V". Arguments are compared as bytes, so text that is not valid is
// simply not a match.
bool asks_version(int argc, const char* const* argv);

}  // namespace tarnwell
