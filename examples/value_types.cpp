// Value types: pairs, triples and integer ranges, and the scalar helpers. Writes range.svg (three ranges
// on a number line) into argv[1].
#include <qvmath/value_types.h>

#include <cstdio>
#include <string>

#include "svg.h"

int main(int argc, char** argv) {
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

  // Picture: ranges on a number line; a filled end is included, an open one excluded, and the dots are the
  // integers from FirstInclusive() to LastInclusive().
  svg::Canvas canvas(790, 190);
  auto px = [](int v) { return 40 + (v + 1) * 40.0; };
  for (int v = -1; v <= 11; ++v) {
    canvas.line(px(v), 160, px(v), 166, svg::kGrey);
    canvas.text(px(v), 180, std::to_string(v), "middle", 11);
  }
  canvas.line(px(-1), 160, px(11), 160, svg::kGrey);
  const qvmath::Range<int> ranges[3] = {qvmath::Range<int>(2, 8, false, true),
                                        qvmath::Range<int>(0, 4, true, true),
                                        qvmath::Range<int>(5, 10, true, false)};
  const char* names[3] = {"Range(2, 8, false, true)", "Range(0, 4, true, true)", "Range(5, 10, true, false)"};
  for (int k = 0; k < 3; ++k) {
    qvmath::Range<int> q = ranges[k];
    const double y = 40 + 40 * k;
    canvas.line(px(q.first), y, px(q.second), y, svg::kBlue, 2);
    canvas.circle(px(q.first), y, 6, q.firstIncluded ? svg::kBlue : "white", svg::kBlue);
    canvas.circle(px(q.second), y, 6, q.lastIncluded ? svg::kBlue : "white", svg::kBlue);
    for (int v = q.FirstInclusive(); v <= q.LastInclusive(); ++v)
      canvas.circle(px(v), y - 14, 2.5, svg::kOrange);
    canvas.text(px(11) + 20, y + 4, names[k] + std::string(": length ") + std::to_string(q.Length()));
  }
  return canvas.save(svg::path_in(argc, argv, "range.svg")) ? 0 : 1;
}
