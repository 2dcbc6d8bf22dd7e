/*
 * Tests the minisign readers and verify with a key pair and signatures made by the real minisign
 * tool in each test's own temporary folder. Every accepted input form must give the same key or an
 * accepted signature, and each malformed text must be refused.
 */
#include "update/minisign.h"

#include <gtest/gtest.h>

#include "base64.h"
#include "update/test_signer.h"

namespace tarnwell {
namespace {

using testing::Signer;
using testing::TemporaryFolder;

// The folder is declared before signer, so members initialised in that order make the folder exist
// before Signer runs minisign inside it.
class MinisignTest : public ::testing::Test {
 protected:
  TemporaryFolder folder;
  Signer signer{folder.path() / "keys"};
};

// Returns the second line of a file: the key line of a key file, or the Base64 signature line of a
// signature file.
std::string key_line(const std::string& file) {
  auto start = file.find('\n') + 1;
  return file.substr(start, file.find('\n', start) - start);
}

std::string with_crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

TEST_F(MinisignTest, ReadsTheKeyInEachFormItMayBeGivenIn) {
  std::string file = signer.public_key_file();
  auto reference = minisign::read_public_key(file);
  ASSERT_TRUE(reference.has_value()) << reference.error();
  // The forms are Base64 of the file, the bare key line, the file with CRLF endings, and Base64
  // padded with blanks.
  for (const std::string& form : {signer.public_key(), key_line(file), with_crlf(file), "  " + signer.public_key() + "\n"}) {
    auto key = minisign::read_public_key(form);
    ASSERT_TRUE(key.has_value()) << form;
    EXPECT_EQ(key->id, reference->id);
    EXPECT_EQ(key->key, reference->key);
  }
  EXPECT_EQ(signer.public_key().size(), 152u);
}

TEST_F(MinisignTest, VerifiesPrehashedAndLegacySignaturesInBothForms) {
  auto key = minisign::read_public_key(signer.public_key());
  ASSERT_TRUE(key.has_value());
  const std::string package = "#!/bin/sh\necho 1.2.0\n";
  for (bool legacy : {false, true}) {
    std::string text = signer.sign(package, "version:1.2.0 made by a test", legacy);
    for (const std::string& form : {text, base64_encode(text), with_crlf(text)}) {
      auto signature = minisign::read_signature(form);
      ASSERT_TRUE(signature.has_value()) << form;
      EXPECT_EQ(signature->prehashed, !legacy);
      auto comment = minisign::verify(*key, *signature, package);
      ASSERT_TRUE(comment.has_value()) << comment.error();
      EXPECT_EQ(*comment, "version:1.2.0 made by a test");
      // A single extra byte in the package must make the same signature fail.
      EXPECT_FALSE(minisign::verify(*key, *signature, package + " ").has_value());
    }
  }
}

TEST_F(MinisignTest, RefusesTextThatIsNotASignatureOrAKey) {
  std::string good = signer.sign("bytes", "version:1.0.0");
  std::string second_line = key_line(good);
  auto replace = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // The refusals cover empty text, a lone comment line, a file cut before the trusted comment,
  // wrong prefixes, a signature line four characters short, characters outside Base64, and Base64
  // of other text.
  for (const std::string& text : {
           std::string(), std::string("untrusted comment: x\n"), good.substr(0, good.find("trusted comment:")),
           replace("untrusted comment:", "a comment:"), replace("trusted comment: ", "trusted: "),
           replace(second_line, second_line.substr(4)), replace(second_line, "!!!!" + second_line.substr(4)),
           base64_encode("not a signature file")}) {
    EXPECT_FALSE(minisign::read_signature(text).has_value()) << text;
  }
  // Another algorithm than Ed25519 in either form.
  auto head = *base64_decode(second_line);
  // Changing only the first byte keeps every size right, so reading gets as far as the algorithm
  // test.
  head[0] = 'X';
  EXPECT_EQ(minisign::read_signature(replace(second_line, base64_encode(head))).error(),
            "the update's signature uses an algorithm this program does not know");

  // A key is refused when it is empty, too short, a 74-byte signature line instead of a 42-byte
  // key, or a file with no key line.
  for (const std::string& text : {std::string(), std::string("RWQ"), second_line, base64_encode("untrusted comment: x\n")}) {
    EXPECT_FALSE(minisign::read_public_key(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace tarnwell
