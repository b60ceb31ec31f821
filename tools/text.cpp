// UTF-8 checking and escaping for messages and pictures.
#include "text.h"

#include <cstdio>

namespace qvtool {
namespace {

// Length of the well-formed UTF-8 character at text[i], 0 when the bytes there do not form one (a stray
// continuation byte, an overlong form, a surrogate, a value beyond U+10FFFF or a cut sequence).
std::size_t utf8_length(const std::string& text, std::size_t i, unsigned long* code) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  std::size_t n = 0;
  unsigned long c = 0;
  unsigned long least = 0;
  if (b < 0x80) {
    *code = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    n = 2, c = b & 0x1F, least = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    n = 3, c = b & 0x0F, least = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    n = 4, c = b & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *code = c;
  return n;
}

bool is_control(unsigned long c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF;
}

void escape_bytes(const std::string& text, std::size_t i, std::size_t n, std::string* out) {
  for (std::size_t k = i; k < i + n; ++k) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(text[k])));
    *out += buf;
  }
}

}  // namespace

std::string printable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned long code = 0;
    const std::size_t n = utf8_length(text, i, &code);
    if (n == 0) {
      escape_bytes(text, i, 1, &out);
      ++i;
    } else if (is_control(code)) {
      escape_bytes(text, i, n, &out);
      i += n;
    } else {
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

std::string printableShort(const std::string& text, std::size_t limit) {
  std::string s = printable(text);
  if (s.size() <= limit) return s;
  // The start (file and line) and the end (the reason) matter most: keep three quarters before the cut.
  const auto continuation = [&](std::size_t k) { return (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; };
  std::size_t head = limit * 3 / 4;
  while (head > 0 && continuation(head)) --head;
  std::size_t tail = s.size() - limit / 4;
  while (tail < s.size() && continuation(tail)) ++tail;
  return s.substr(0, head) + " ... " + s.substr(tail);
}

}  // namespace qvtool
