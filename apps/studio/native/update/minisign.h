#pragma once
// Minisign signatures, checked with libsodium: the public key file, the
// signature file, and the check of a package and its trusted comment.
//
// A key file is an untrusted-comment line and a Base64 line of the
// algorithm "Ed", an 8-byte key id and the 32-byte Ed25519 key. A signature
// file is an untrusted-comment line, a Base64 line of the algorithm ("ED":
// the signature covers the BLAKE2b-512 hash of the file, as minisign writes
// today; "Ed": it covers the file itself, the older form), the key id and
// the 64-byte signature, then a trusted-comment line and a Base64 line of
// the global signature over the signature and the trusted comment together.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tarnwell::minisign {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = true;
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// Reads a public key given as the key file's text, as that text in Base64
// (how a build setting carries it on one line), or as the key line alone.
std::expected<PublicKey, std::string> read_public_key(std::string_view text);

// Reads a signature given as the signature file's text or as that text in
// Base64.
std::expected<Signature, std::string> read_signature(std::string_view text);

// Checks that the key signed the message and the trusted comment; answers
// the trusted comment, which only then may be believed.
std::expected<std::string, std::string> verify(const PublicKey& key, const Signature& signature,
                                               std::string_view message);

}  // namespace tarnwell::minisign
