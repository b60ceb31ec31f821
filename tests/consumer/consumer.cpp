// A user program built outside the source tree against the installed library.
#include <qvmath/qvmath.h>

#include <cstdio>

int main() {
  qvmath::Polynomial p(std::vector<long double>{1.0L, 2.0L, 3.0L});
  const double v = p.polyval(2.0);  // 1 + 4 + 12
  qvmath::Range<char> r(0, 10, true, false);
  qvmath::Tuple3<bool> t(true, false, true);
  const bool ok = v == 17.0 && r.Length() == 10 && t.Last() && qvmath::pythag(3.0, 4.0) == 5.0 &&
                  QVMATH_VERSION_MAJOR >= 0;
  std::printf("consumer: p(2) = %g, %s\n", v, ok ? "ok" : "WRONG");
  return ok ? 0 : 1;
}
