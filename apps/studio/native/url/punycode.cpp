// Punycode (RFC 3492), the encoding of a Unicode label after "xn--".

#include "url/detail.h"

namespace tarnwell::url::detail {
namespace {

// The six Punycode parameters from RFC 3492. kMaxInt bounds every overflow check below, since all
// arithmetic is in uint32_t.
constexpr uint32_t kBase = 36;
constexpr uint32_t kTMin = 1;
constexpr uint32_t kTMax = 26;
constexpr uint32_t kSkew = 38;
constexpr uint32_t kDamp = 700;
constexpr uint32_t kInitialBias = 72;
constexpr uint32_t kInitialN = 0x80;
constexpr uint32_t kMaxInt = UINT32_MAX;

// Labels that long fail later anyway; stopping here keeps a hostile
// "xn--" label in a long URL from costing quadratic time.
constexpr size_t kMaxDecodedLength = 1024;

// Recomputes the bias from the delta of the code point just handled. The first call divides by
// kDamp instead of 2. The loop counts how many base-36 digit positions the scaled delta spans, and
// that count becomes k in the result.
uint32_t adapt(uint32_t delta, uint32_t num_points, bool first_time) {
  delta = first_time ? delta / kDamp : delta / 2;
  delta += delta / num_points;
  uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (((kBase - kTMin + 1) * delta) / (delta + kSkew));
}

// Clamps k - bias into [kTMin, kTMax]. With bias 72, k = 36 gives 1, k = 80 gives 8 and k = 108
// gives 26.
uint32_t threshold(uint32_t k, uint32_t bias) {
  if (k <= bias) return kTMin;
  if (k >= bias + kTMax) return kTMax;
  return k - bias;
}

// Letters of either case map to 0-25 and digits to 26-35. Any other byte gives -1, which makes
// decoding fail.
int digit_value(char c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= '0' && c <= '9') return c - '0' + 26;
  return -1;
}

// The inverse of digit_value for d below 36, and it always produces lowercase letters.
char digit_char(uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

}  // namespace

std::optional<std::u32string> punycode_decode(std::string_view input) {
  std::u32string output;
  // Everything before the last '-' is copied as basic code points. With no '-', the whole input is
  // read as deltas.
  const size_t delimiter = input.rfind('-');
  const size_t basic = delimiter == std::string_view::npos ? 0 : delimiter;
  for (size_t j = 0; j < basic; ++j) {
    if (static_cast<unsigned char>(input[j]) >= 0x80) return std::nullopt;
    output += static_cast<char32_t>(input[j]);
  }
  uint32_t n = kInitialN;
  uint32_t i = 0;
  uint32_t bias = kInitialBias;
  // Each pass reads one variable-length integer and ends on the first digit below its threshold.
  // For "bcher-kva": 'k' gives i = 10, and 'v' adds 21 * 35 for i = 745. Then 'a' is below
  // threshold 26. With length 6 this gives n = 128 + 124 = 252 and i = 1, so 252 is inserted at
  // index 1.
  for (size_t in = basic > 0 ? basic + 1 : 0; in < input.size();) {
    const uint32_t old_i = i;
    uint32_t w = 1;
    for (uint32_t k = kBase;; k += kBase) {
      if (in >= input.size()) return std::nullopt;
      const int digit = digit_value(input[in++]);
      if (digit < 0) return std::nullopt;
      // Both this check and the one on w reject the label before i or w could wrap.
      if (uint32_t(digit) > (kMaxInt - i) / w) return std::nullopt;
      i += uint32_t(digit) * w;
      const uint32_t t = threshold(k, bias);
      if (uint32_t(digit) < t) break;
      if (w > kMaxInt / (kBase - t)) return std::nullopt;
      w *= kBase - t;
    }
    // length counts the code point about to be inserted. i divided by it advances n, and the
    // remainder is the insertion index.
    const auto length = static_cast<uint32_t>(output.size() + 1);
    bias = adapt(i - old_i, length, old_i == 0);
    if (i / length > kMaxInt - n) return std::nullopt;
    n += i / length;
    i %= length;
    if (n > 0x10ffff || (n >= 0xd800 && n <= 0xdfff)) return std::nullopt;
    // Checked before the insert, so one label costs at most kMaxDecodedLength inserts.
    if (output.size() >= kMaxDecodedLength) return std::nullopt;
    output.insert(output.begin() + i, static_cast<char32_t>(n));
    ++i;
  }
  return output;
}

// Copies the ASCII code points first. It then emits one delta per remaining code point, in
// increasing order of value, using the same thresholds the decoder reads.
std::optional<std::string> punycode_encode(std::u32string_view input) {
  std::string output;
  for (char32_t c : input) {
    if (c < 0x80) output += static_cast<char>(c);
  }
  const auto basic = static_cast<uint32_t>(output.size());
  uint32_t handled = basic;
  if (basic > 0) output += '-';
  uint32_t n = kInitialN;
  uint32_t delta = 0;
  uint32_t bias = kInitialBias;
  while (handled < input.size()) {
    uint32_t m = kMaxInt;
    for (char32_t c : input) {
      // m is the smallest code point not yet handled. The delta then skips every insertion
      // position for all values from n up to m.
      if (c >= n && c < m) m = c;
    }
    if ((m - n) > (kMaxInt - delta) / (handled + 1)) return std::nullopt;
    delta += (m - n) * (handled + 1);
    n = m;
    for (char32_t c : input) {
      // Each smaller code point shifts the insertion position by one. A wrap to zero means the
      // delta overflowed.
      if (c < n && ++delta == 0) return std::nullopt;
      if (c != n) continue;
      uint32_t q = delta;
      for (uint32_t k = kBase;; k += kBase) {
        const uint32_t t = threshold(k, bias);
        if (q < t) break;
        output += digit_char(t + (q - t) % (kBase - t));
        q = (q - t) / (kBase - t);
      }
      output += digit_char(q);
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return output;
}

}  // namespace tarnwell::url::detail
