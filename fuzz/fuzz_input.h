// Reads typed values from a fuzzer's byte string; past the end every read gives 0.
#ifndef QVMATH_FUZZ_INPUT_H
#define QVMATH_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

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
  std::size_t remaining() const { return size_ - pos_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace fuzz

#endif  // QVMATH_FUZZ_INPUT_H
