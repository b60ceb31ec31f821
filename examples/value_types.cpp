// Value types: pairs, triples and integer ranges, and the scalar helpers.
#include <qvmath/value_types.h>

#include <cstdio>

int main() {
  // A sample (x, y, uncertainty) as a Tuple3; seen as a Tuple2 it still answers Last() with its third
  // element, because element access is virtual.
  qvmath::Tuple3<double> sample(2.0, 7.5, 0.1);
  const qvmath::Tuple2<double>& as_pair = sample;
  std::printf("sample (%g, %g, %g), Last() through the pair: %g\n", sample.First(), sample.Second(),
              sample.Third(), as_pair.Last());
  // An invalid index reads as T(-1) and writes go to a scratch element: nothing out of bounds.
  sample[5] = 42.0;
  std::printf("sample[5] reads %g; the sample is still (%g, %g, %g)\n", sample.getElement(5), sample.first,
              sample.second, sample.third);

  // Integer ranges with included or excluded ends: (2, 8] holds 3 .. 8, six integers.
  qvmath::Range<int> r(2, 8, false, true);
  std::printf("range (2, 8]: length %d, integers %d .. %d\n", r.Length(), r.FirstInclusive(),
              r.LastInclusive());
  const qvmath::Range<int> shifted = r + 10, mirrored = -r;
  std::printf("shifted by 10: %d .. %d; mirrored: %d .. %d\n", shifted.FirstInclusive(),
              shifted.LastInclusive(), mirrored.FirstInclusive(), mirrored.LastInclusive());
  // Bound arithmetic saturates at the limits of the type.
  const qvmath::Range<char> c = -qvmath::Range<char>(-128, 0, true, true);
  std::printf("-Range<char>(-128, 0): %d .. %d\n", c.first, c.second);

  // Scalar helpers.
  std::printf("pythag(3e200, 4e200) = %g, sign(2, -0.5) = %g, fmax(1, 2) = %g\n",
              qvmath::pythag(3e200, 4e200), qvmath::sign(2, -0.5), qvmath::fmax(1, 2));
  return 0;
}
