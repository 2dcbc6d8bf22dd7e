/*
 * Parses minisign public keys and signatures into fixed-size byte arrays and checks a message
 * against them with libsodium. Both readers take either the file's text or Base64 of it. file_text
 * turns either form into text that starts with the untrusted comment, lines splits that text, and
 * the Base64 lines are decoded and cut at fixed offsets. verify takes a key and a signature from
 * these readers and runs three checks in order: the key id, the signature over the message or its
 * BLAKE2b hash, and the global signature over the signature and the trusted comment. It returns
 * the comment only after all three pass.
 */
#include "update/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "base64.h"

namespace tarnwell::minisign {

namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment:";
constexpr std::string_view trusted_prefix = "trusted comment: ";

// An empty or all-blank text returns an empty view, because find_first_not_of gives npos;
// otherwise it returns the span from the first to the last non-blank character, so " ab\n" gives
// "ab".
std::string_view trim(std::string_view text) {
  constexpr std::string_view space = " \t\r\n";
  auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The lines of a file, each without its line ending (minisign writes "\n";
// a file that passed through another system may end its lines in "\r\n").
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  // Empty input gives no lines, and a final "\n" adds no empty last line because the loop stops
  // once the rest is empty: "a\nb\n" gives {"a","b"}, while "a\n\nb" keeps its empty middle line.
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

// The file's text: as given, or decoded when it came as one Base64 line.
std::optional<std::string> file_text(std::string_view given) {
  // Trimming first lets blank space before the comment, or a line break after a one-line Base64
  // form, still reach the prefix test.
  given = trim(given);
  if (given.starts_with(untrusted_prefix)) return std::string(given);
  std::string joined;
  // Blanks are dropped so that Base64 wrapped over several lines, or ending in a line break,
  // decodes as one string.
  for (char c : given) {
    if (c != '\n' && c != '\r' && c != ' ' && c != '\t') joined += c;
  }
  auto decoded = base64_decode(joined);
  // A bare key line decodes to binary bytes without the prefix and lands here, which is how
  // read_public_key knows to decode it directly instead.
  if (!decoded || !std::string_view(*decoded).starts_with(untrusted_prefix)) return std::nullopt;
  return decoded;
}

// Copies exactly N bytes; every caller first checks the decoded size, so the view always holds N
// bytes.
template <std::size_t N>
void take(std::array<std::uint8_t, N>& into, std::string_view bytes) {
  std::memcpy(into.data(), bytes.data(), N);
}

std::expected<PublicKey, std::string> key_from_line(std::string_view line) {
  auto bytes = base64_decode(trim(line));
  // 42 bytes are the 2-byte algorithm, the 8-byte key id and the 32-byte key.
  if (!bytes || bytes->size() != 42) return std::unexpected("the update key is not a minisign public key");
  if (!bytes->starts_with("Ed")) return std::unexpected("the update key is not an Ed25519 minisign key");
  PublicKey key;
  // The id takes bytes 2 to 9 and the key takes bytes 10 to 41.
  take(key.id, std::string_view(*bytes).substr(2, 8));
  take(key.key, std::string_view(*bytes).substr(10, 32));
  return key;
}

bool ready() {
  // Answers 1 when an earlier call already did the work; only -1 is a failure.
  return sodium_init() >= 0;
}

}  // namespace

std::expected<PublicKey, std::string> read_public_key(std::string_view text) {
  // When the text is a key file, in plain or Base64 form, the key is its second line; any lines
  // after that are ignored.
  if (auto file = file_text(text)) {
    auto parts = lines(*file);
    if (parts.size() < 2) return std::unexpected("the update key is not a minisign public key");
    return key_from_line(parts[1]);
  }
  // The fallback for text that is no file form, such as the bare key line alone.
  return key_from_line(text);
}

std::expected<Signature, std::string> read_signature(std::string_view text) {
  const std::string refusal = "the update's signature is not a minisign signature";
  auto file = file_text(text);
  if (!file) return std::unexpected(refusal);
  auto parts = lines(*file);
  // The lines must be the untrusted comment, the signature, the trusted comment and the global
  // signature; any further lines are ignored.
  if (parts.size() < 4 || !parts[2].starts_with(trusted_prefix)) return std::unexpected(refusal);
  auto head = base64_decode(trim(parts[1]));
  auto global = base64_decode(trim(parts[3]));
  // 74 bytes are the 2-byte algorithm, the 8-byte key id and the 64-byte signature.
  if (!head || head->size() != 74 || !global || global->size() != 64) return std::unexpected(refusal);
  Signature signature;
  if (head->starts_with("ED")) {
    signature.prehashed = true;
  } else if (head->starts_with("Ed")) {
    signature.prehashed = false;
  } else {
    return std::unexpected("the update's signature uses an algorithm this program does not know");
  }
  take(signature.key_id, std::string_view(*head).substr(2, 8));
  take(signature.signature, std::string_view(*head).substr(10, 64));
  // The comment is kept as it stands after the prefix; its line ending was already removed by
  // lines.
  signature.trusted_comment = std::string(parts[2].substr(trusted_prefix.size()));
  take(signature.global_signature, *global);
  return signature;
}

std::expected<std::string, std::string> verify(const PublicKey& key, const Signature& signature,
                                               std::string_view message) {
  if (!ready()) return std::unexpected("the signature check could not start");
  // The ids are compared before any cryptography, so a signature from another key gets its own
  // refusal sentence.
  if (signature.key_id != key.id) return std::unexpected("the update was signed with another key");

  const auto* data = reinterpret_cast<const unsigned char*>(message.data());
  std::size_t size = message.size();
  std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
  // For "ED" the unkeyed 64-byte BLAKE2b hash of the message replaces the message, and the
  // signature is checked over that hash.
  if (signature.prehashed) {
    crypto_generichash(hash.data(), hash.size(), data, size, nullptr, 0);
    data = hash.data();
    size = hash.size();
  }
  if (crypto_sign_verify_detached(signature.signature.data(), data, size, key.key.data()) != 0) {
    return std::unexpected("the update's signature does not match the package");
  }

  // The global signature binds the trusted comment to this very signature,
  // so a comment copied from another release, or edited, fails here.
  std::string signed_comment(signature.signature.begin(), signature.signature.end());
  signed_comment += signature.trusted_comment;
  if (crypto_sign_verify_detached(signature.global_signature.data(),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()),
                                  signed_comment.size(), key.key.data()) != 0) {
    return std::unexpected("the update's trusted comment was not signed with the update key");
  }
  return signature.trusted_comment;
}

}  // namespace tarnwell::minisign
