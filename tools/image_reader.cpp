// PNG through libpng's simplified interface (it reports errors as results, with no longjmp through our
// frames); JPEG through libjpeg-turbo's TurboJPEG interface (results as well); PGM by hand, since its format
// is a few lines of header.
#include "image_reader.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace qvtool {
namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr std::size_t kPngSignatureSize = 8;
// A JPEG file starts with the start-of-image marker followed by the first marker of its header.
constexpr char kJpegSignature[] = "\xff\xd8\xff";
constexpr std::size_t kJpegSignatureSize = 3;
constexpr long kMaxGrey = 255;
constexpr long kMaxPgmValue = 65535;
// Plain PGM samples are read up to this value: anything larger is out of range whatever the maximum.
constexpr long kSampleTooLarge = 1000000;

bool dimensions_ok(unsigned long w, unsigned long h, std::string* error) {
  if (w == 0 || h == 0) {
    *error = "image has no pixels";
    return false;
  }
  if (w > static_cast<unsigned long>(kMaxImagePixels) || h > static_cast<unsigned long>(kMaxImagePixels) ||
      w * h > static_cast<unsigned long>(kMaxImagePixels)) {
    *error = "image too large (" + std::to_string(w) + " x " + std::to_string(h) + " pixels; at most " +
             std::to_string(kMaxImagePixels) + ")";
    return false;
  }
  return true;
}

bool read_png(const std::string& bytes, GreyImage* image, std::string* error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    *error = std::string("corrupt or truncated PNG (") + png.message + ")";
    png_image_free(&png);
    return false;
  }
  if (!dimensions_ok(png.width, png.height, error)) {
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_GRAY;
  // 16-bit samples without a gamma chunk are the file's grey values, like 8-bit ones: libpng would take
  // them for linear light and brighten every mid-tone on the way to 8 bits.
  png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  image->width = static_cast<long>(png.width);
  image->height = static_cast<long>(png.height);
  image->pixels.assign(PNG_IMAGE_SIZE(png), 0);
  // A white background for transparent pixels, as a viewer shows them on paper.
  png_color background = {255, 255, 255};
  if (!png_image_finish_read(&png, &background, image->pixels.data(), 0, nullptr)) {
    *error = std::string("corrupt or truncated PNG (") + png.message + ")";
    png_image_free(&png);
    return false;
  }
  png_image_free(&png);
  return true;
}

// The decoder's handle, released with it.
struct TjHandle {
  tjhandle h = nullptr;
  ~TjHandle() {
    if (h != nullptr) tjDestroy(h);
  }
};

bool read_jpeg(const std::string& bytes, GreyImage* image, std::string* error) {
  TjHandle tj;
  tj.h = tjInitDecompress();
  if (tj.h == nullptr) {
    *error = "cannot start the JPEG decoder";
    return false;
  }
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto size = static_cast<unsigned long>(bytes.size());
  int w = 0;
  int h = 0;
  int subsampling = 0;
  int colourspace = 0;
  if (tjDecompressHeader3(tj.h, data, size, &w, &h, &subsampling, &colourspace) != 0) {
    *error = std::string("corrupt or truncated JPEG (") + tjGetErrorStr2(tj.h) + ")";
    return false;
  }
  if (w <= 0 || h <= 0) {
    *error = "corrupt or truncated JPEG (no frame header)";
    return false;
  }
  if (!dimensions_ok(static_cast<unsigned long>(w), static_cast<unsigned long>(h), error)) return false;
  image->width = w;
  image->height = h;
  image->pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  // Colour is converted to grey by the decoder (its luma); a warning (a file cut short at its end, whose
  // last rows the decoder fills) is an error here, since its pixels are not the file's.
  if (tjDecompress2(tj.h, data, size, image->pixels.data(), w, 0, h, TJPF_GRAY, TJFLAG_ACCURATEDCT) != 0) {
    *error = std::string("corrupt or truncated JPEG (") + tjGetErrorStr2(tj.h) + ")";
    *image = GreyImage();
    return false;
  }
  return true;
}

// PGM header tokens: blanks and '#' comments up to the end of their line separate them.
bool pgm_token(const std::string& s, std::size_t* pos, unsigned long* value) {
  std::size_t i = *pos;
  while (i < s.size()) {
    if (std::isspace(static_cast<unsigned char>(s[i]))) {
      ++i;
    } else if (s[i] == '#') {
      while (i < s.size() && s[i] != '\n' && s[i] != '\r') ++i;
    } else {
      break;
    }
  }
  std::size_t digits = 0;
  unsigned long v = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    if (v > 100000000UL) return false;
    v = v * 10 + static_cast<unsigned long>(s[i] - '0');
    ++i;
    ++digits;
  }
  if (digits == 0) return false;
  *value = v;
  *pos = i;
  return true;
}

// A sample of a plain PGM: an optional sign and digits after blanks and comments. Values beyond the
// largest sample are kept as kSampleTooLarge so that the message can say it is out of range.
bool pgm_sample(const std::string& s, std::size_t* pos, long* value) {
  std::size_t i = *pos;
  while (i < s.size()) {
    if (std::isspace(static_cast<unsigned char>(s[i]))) {
      ++i;
    } else if (s[i] == '#') {
      while (i < s.size() && s[i] != '\n' && s[i] != '\r') ++i;
    } else {
      break;
    }
  }
  const bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  std::size_t digits = 0;
  long v = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    v = std::min(v * 10 + (s[i] - '0'), kSampleTooLarge);
    ++i;
    ++digits;
  }
  if (digits == 0) return false;
  *value = negative ? -v : v;
  *pos = i;
  return true;
}

// The message for a sample outside 0..maxval at pixel i of a row of width w.
std::string sample_outside(long v, std::size_t i, unsigned long w, unsigned long maxval) {
  const std::string text =
      v >= kSampleTooLarge ? std::to_string(kSampleTooLarge) + " or more" : std::to_string(v);
  return "PGM sample " + text + " at row " + std::to_string(i / w + 1) + ", column " +
         std::to_string(i % w + 1) + " outside 0.." + std::to_string(maxval);
}

bool read_pgm(const std::string& bytes, GreyImage* image, std::string* error) {
  const bool binary = bytes[1] == '5';
  std::size_t pos = 2;
  unsigned long w = 0;
  unsigned long h = 0;
  unsigned long maxval = 0;
  if (!pgm_token(bytes, &pos, &w) || !pgm_token(bytes, &pos, &h) || !pgm_token(bytes, &pos, &maxval)) {
    *error = "truncated or malformed PGM header";
    return false;
  }
  if (maxval == 0 || maxval > static_cast<unsigned long>(kMaxPgmValue)) {
    *error = "PGM maximum value " + std::to_string(maxval) + " outside 1..65535";
    return false;
  }
  if (!dimensions_ok(w, h, error)) return false;
  const std::size_t n = w * h;
  image->width = static_cast<long>(w);
  image->height = static_cast<long>(h);
  image->pixels.assign(n, 0);
  auto scale = [maxval](unsigned long v) {
    return static_cast<unsigned char>((v * kMaxGrey + maxval / 2) / maxval);
  };
  if (binary) {
    // Exactly one blank after the maximum value, then the samples (two bytes, most significant first, when
    // the maximum exceeds 255).
    if (pos >= bytes.size() || !std::isspace(static_cast<unsigned char>(bytes[pos]))) {
      *error = "truncated PGM data";
      return false;
    }
    ++pos;
    const std::size_t sample = maxval > kMaxGrey ? 2 : 1;
    if (bytes.size() - pos < n * sample) {
      *error = "truncated PGM data (" + std::to_string((bytes.size() - pos) / sample) + " of " +
               std::to_string(n) + " pixels)";
      return false;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + pos;
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned long v = sample == 2 ? (static_cast<unsigned long>(p[2 * i]) << 8) | p[2 * i + 1] : p[i];
      if (v > maxval) {
        *error = sample_outside(static_cast<long>(v), i, w, maxval);
        return false;
      }
      image->pixels[i] = scale(v);
    }
    return true;
  }
  for (std::size_t i = 0; i < n; ++i) {
    long v = 0;
    if (!pgm_sample(bytes, &pos, &v)) {
      *error = "truncated PGM data (" + std::to_string(i) + " of " + std::to_string(n) + " pixels)";
      return false;
    }
    if (v < 0 || static_cast<unsigned long>(v) > maxval) {
      *error = sample_outside(v, i, w, maxval);
      return false;
    }
    image->pixels[i] = scale(static_cast<unsigned long>(v));
  }
  return true;
}

}  // namespace

std::string imageStartError(const std::string& head) {
  if (head.empty()) return std::string();
  const std::size_t n = std::min(head.size(), kPngSignatureSize);
  if (std::memcmp(head.data(), kPngSignature, n) == 0) return std::string();
  if (std::memcmp(head.data(), kJpegSignature, std::min(head.size(), kJpegSignatureSize)) == 0)
    return std::string();
  if (head[0] == 'P' && (head.size() == 1 || head[1] == '5' || head[1] == '2')) return std::string();
  return "not a PNG, JPEG or PGM image";
}

bool readGreyImage(const std::string& bytes, GreyImage* image, std::string* error) {
  *image = GreyImage();
  if (bytes.empty()) {
    *error = "empty file";
    return false;
  }
  if (bytes.size() >= kPngSignatureSize && std::memcmp(bytes.data(), kPngSignature, kPngSignatureSize) == 0) {
    return read_png(bytes, image, error);
  }
  if (bytes.size() >= kJpegSignatureSize &&
      std::memcmp(bytes.data(), kJpegSignature, kJpegSignatureSize) == 0) {
    return read_jpeg(bytes, image, error);
  }
  if (bytes.size() >= 2 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '2')) {
    return read_pgm(bytes, image, error);
  }
  *error = "not a PNG, JPEG or PGM image";
  return false;
}

bool writeGreyPng(const GreyImage& image, std::string* png) {
  png_image out;
  std::memset(&out, 0, sizeof out);
  out.version = PNG_IMAGE_VERSION;
  out.width = static_cast<png_uint_32>(image.width);
  out.height = static_cast<png_uint_32>(image.height);
  out.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(out, size, 0, image.pixels.data(), 0, nullptr)) return false;
  png->assign(size, '\0');
  const bool ok = png_image_write_to_memory(&out, &(*png)[0], &size, 0, image.pixels.data(), 0, nullptr) != 0;
  png->resize(size);
  png_image_free(&out);
  return ok;
}

}  // namespace qvtool
