// Reading 8-bit grey images from PNG (through libpng), JPEG (through libjpeg-turbo) and PGM files held in
// memory, and writing a grey image as PNG (for the pictures). Colour is converted to grey; 16-bit samples are
// reduced to 8 bits.
#ifndef QVMATH_TOOLS_IMAGE_READER_H
#define QVMATH_TOOLS_IMAGE_READER_H

#include <string>
#include <vector>

namespace qvtool {

/// A one-plane byte image, rows top to bottom.
struct GreyImage {
  long width = 0;
  long height = 0;
  std::vector<unsigned char> pixels;  ///< width * height values
};

/// Images beyond this many pixels are refused (a corrupt header must not make the reader allocate
/// gigabytes).
constexpr long kMaxImagePixels = 1L << 27;

/// Image files beyond this many bytes are refused: more than any encoding of an image within
/// kMaxImagePixels needs (2^27 pixels of 16-bit grey and alpha, stored uncompressed, take 2^29 bytes).
constexpr std::size_t kMaxImageFileBytes = std::size_t{1} << 30;

/// The reason the first bytes of a file (a few at least) cannot start a PNG, JPEG or PGM image ("not a PNG,
/// JPEG or PGM image"), or an empty string when they can.
std::string imageStartError(const std::string& head);

/// Decodes a PNG (any colour type and depth), a baseline or progressive JPEG (grey or colour) or a binary
/// (P5) or plain (P2) PGM with any maximum value up to 65535. False with a message ("not a PNG, JPEG or PGM
/// image", "truncated PGM data", "PGM sample 300 at row 1, column 4 outside 0..255", libpng's or libjpeg's
/// reason for a corrupt file, ...) on failure.
bool readGreyImage(const std::string& bytes, GreyImage* image, std::string* error);

/// Encodes a grey image as PNG; false when libpng fails.
bool writeGreyPng(const GreyImage& image, std::string* png);

}  // namespace qvtool

#endif  // QVMATH_TOOLS_IMAGE_READER_H
