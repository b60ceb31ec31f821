// Reads typed values from a fuzzer's byte string; past the end every read gives 0.
#ifndef QVMATH_FUZZ_INPUT_H
#define QVMATH_FUZZ_INPUT_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

/// Aborts, naming the broken invariant, when cond is false: libFuzzer keeps the input as a crash.
#define FUZZ_CHECK(cond)                                                                 \
  do {                                                                                   \
    if (!(cond)) {                                                                       \
      std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

namespace fuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  template <typename T>
  T take() {
    T value{};
    if (pos_ + sizeof(T) <= size_) {
      std::memcpy(&value, data_ + pos_, sizeof(T));
      pos_ += sizeof(T);
    } else {
      pos_ = size_;
    }
    return value;
  }
  /// An integer in [lo, hi].
  int range(int lo, int hi) {
    const std::uint32_t r = take<std::uint32_t>();
    return lo + static_cast<int>(r % static_cast<std::uint32_t>(hi - lo + 1));
  }
  /// n doubles taken raw from the bytes (NaN, Inf and denormals included).
  std::vector<double> doubles(std::size_t n) {
    std::vector<double> v(n);
    for (double& x : v) x = take<double>();
    return v;
  }
  /// A double that is often an ordinary number, so that the routines get past their input checks: by the
  /// selector byte, raw bits (NaN, Inf and denormals included), a small integer, or a three-digit mantissa
  /// times a power of ten in 1e-9 .. 1e9.
  double number() {
    const std::uint8_t mode = take<std::uint8_t>();
    switch (mode % 4) {
      case 0:
        return take<double>();
      case 1:
        return static_cast<double>(take<std::int8_t>());
      default: {
        const double mantissa = static_cast<double>(take<std::int16_t>()) / 1000.0;
        const int exponent = static_cast<int>(take<std::uint8_t>() % 19) - 9;
        return mantissa * std::pow(10.0, exponent);
      }
    }
  }
  /// n values of number().
  std::vector<double> numbers(std::size_t n) {
    std::vector<double> v(n);
    for (double& x : v) x = number();
    return v;
  }
  /// The rest of the bytes.
  std::vector<std::uint8_t> bytes() {
    std::vector<std::uint8_t> v(data_ + pos_, data_ + size_);
    pos_ = size_;
    return v;
  }
  /// n bytes (zeros past the end).
  std::vector<std::uint8_t> bytes(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = take<std::uint8_t>();
    return v;
  }
  std::size_t remaining() const { return size_ - pos_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace fuzz

#endif  // QVMATH_FUZZ_INPUT_H
