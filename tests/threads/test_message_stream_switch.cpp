// The host switches the message stream and closes the one it replaced while eight threads print: once the
// switch returns, nothing may still write to the old stream (the ThreadSanitizer and AddressSanitizer
// builds report a write to a closed FILE), and every stream holds whole messages only.
#include <gtest/gtest.h>
#include <qvmath/matrix.h>
#include <qvmath/messages.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPrinters = 8;
constexpr int kSwitches = 200;

// The dump of a three-element vector: four separate writes, which must arrive together.
const std::string kUnit = "0.500000 \t0.500000 \t0.500000 \t\n\n";

std::string contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, got);
  return out;
}

bool whole_units(const std::string& text) {
  if (text.size() % kUnit.size() != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += kUnit.size())
    if (text.compare(i, kUnit.size(), kUnit) != 0) return false;
  return true;
}

}  // namespace

TEST(MessageStreamSwitch, ClosingTheReplacedStreamWhileEightThreadsPrintIsSafe) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> printers;
  for (int t = 0; t < kPrinters; ++t)
    printers.emplace_back([&stop] {
      double data[3] = {0.5, 0.5, 0.5};
      vector_ v{3, data};
      while (!stop.load()) print_vector(&v);
    });
  std::FILE* current = std::tmpfile();
  ASSERT_NE(current, nullptr);
  qv_set_message_stream(current);
  std::size_t written = 0;
  bool all_whole = true;
  for (int i = 0; i < kSwitches; ++i) {
    std::FILE* next = std::tmpfile();
    ASSERT_NE(next, nullptr);
    qv_set_message_stream(next);
    // The library is done with the replaced stream: read it back and close it at once.
    const std::string text = contents(current);
    written += text.size();
    all_whole = all_whole && whole_units(text);
    std::fclose(current);
    current = next;
    std::this_thread::yield();
  }
  stop.store(true);
  for (auto& p : printers) p.join();
  qv_set_message_stream(nullptr);
  const std::string last = contents(current);
  std::fclose(current);
  qv_set_message_stream(stdout);
  EXPECT_TRUE(all_whole);
  EXPECT_TRUE(whole_units(last));
  EXPECT_GT(written + last.size(), 0u);
}
