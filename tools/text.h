// Text from users' files made safe to show: in messages on a terminal and in the SVG pictures.
#ifndef QVMATH_TOOLS_TEXT_H
#define QVMATH_TOOLS_TEXT_H

#include <string>

namespace qvtool {

/// `text` with every byte that is not part of a well-formed UTF-8 character, every control character (C0,
/// DEL and C1, tab included) and U+FFFE/U+FFFF written as \xNN (one escape per byte), so that it neither
/// drives a terminal nor breaks an XML document.
std::string printable(const std::string& text);

/// printable(text), shortened to about `limit` bytes by eliding its middle with " ... " when it is longer.
std::string printableShort(const std::string& text, std::size_t limit);

}  // namespace qvtool

#endif  // QVMATH_TOOLS_TEXT_H
