// The deterministic sample of the least-squares peer comparisons, shared by the matrix-layer fits and the
// shape approximations built on them; every value is exact in binary, so the peer sees the same data.
#ifndef QVMATH_TESTS_LINALG_PEER_SAMPLE_H
#define QVMATH_TESTS_LINALG_PEER_SAMPLE_H

#include <vector>

namespace peer {

// m points x_i = ((37 i) mod 101) / 10 - 5, y_i = ((53 i) mod 97) / 9 - 5 and noise
// e_i = ((71 i) mod 13 - 6) / 100.
struct Sample {
  std::vector<double> x, y, e;
  explicit Sample(int m) {
    for (int i = 0; i < m; ++i) {
      x.push_back(((i * 37) % 101) / 10.0 - 5);
      y.push_back(((i * 53) % 97) / 9.0 - 5);
      e.push_back(((i * 71) % 13 - 6) / 100.0);
    }
  }
};

}  // namespace peer

#endif  // QVMATH_TESTS_LINALG_PEER_SAMPLE_H
