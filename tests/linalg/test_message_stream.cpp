// The host chooses where the library's messages go: a stream of its own, nowhere, or back to standard
// output; the fatal out-of-memory text follows the choice.
#include <gtest/gtest.h>
#include <qvmath/householder.h>
#include <qvmath/matrix.h>
#include <qvmath/qvmath.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// A temporary file the library writes to while the object lives; standard output is the stream again after.
class StreamFile {
 public:
  StreamFile() : file_(std::tmpfile()) { qv_set_message_stream(file_); }
  ~StreamFile() {
    qv_set_message_stream(stdout);
    std::fclose(file_);
  }
  StreamFile(const StreamFile&) = delete;
  StreamFile& operator=(const StreamFile&) = delete;
  std::FILE* get() { return file_; }
  std::string text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string out;
    for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) out.push_back(static_cast<char>(c));
    return out;
  }

 private:
  std::FILE* file_;
};

// Every message the library prints without failing: the two texts of leastSqrs, the empty-record text and
// the dumps.
void print_every_message() {
  double x[1] = {1.0}, z[1] = {2.0}, out[2] = {0.0, 0.0};
  leastSqrs(x, nullptr, z, out, 1, 1, 2);  // fewer points than coefficients
  vector_ none{0, nullptr};
  delete_vector(&none);
  vector_ v;
  init_vector(&v, 1);
  v.data[0] = 0.5;
  print_vector(&v);
  delete_vector(&v);
  matrix_ m;
  init_matrix(&m, 1, 1);
  m.data[0] = -1.0;
  print_matrix(&m);
  delete_matrix(&m);
}

const char kEveryMessage[] =
    "100__\nerror: Vector Dimension < n \nNo memory allocated .. 0.500000 \t\n\n-1.000000 \t\n\n\n";

}  // namespace

TEST(MessageStream, MessagesGoToTheHostsStreamAndNotToStandardOutput) {
  StreamFile file;
  testing::internal::CaptureStdout();
  print_every_message();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(file.text(), kEveryMessage);
}

TEST(MessageStream, NullSilencesAndStandardOutputRestoresTheDefault) {
  qv_set_message_stream(nullptr);
  testing::internal::CaptureStdout();
  print_every_message();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  qv_set_message_stream(stdout);
  testing::internal::CaptureStdout();
  print_every_message();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kEveryMessage);
}

TEST(MessageStreamDeathTest, FatalOutOfMemoryTextGoesToTheHostsStreamAndTheProcessStillExits) {
  StreamFile file;
  EXPECT_EXIT(
      {
        matrix_ m;
        init_matrix(&m, -1, 4);
      },
      testing::ExitedWithCode(1), "");
  // The child exited through exit(), which flushed its copy of the stream into the shared file.
  EXPECT_EQ(file.text(), "Not enough memory available ..\n");
}

TEST(MessageStream, ChangingTheStreamWhileOtherThreadsPrintKeepsEachMessageWhole) {
  StreamFile file;
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  std::vector<std::thread> printers;
  for (int t = 0; t < kThreads; ++t)
    printers.emplace_back([] {
      for (int i = 0; i < kRounds; ++i) {
        vector_ none{0, nullptr};
        delete_vector(&none);
      }
    });
  for (int i = 0; i < kRounds; ++i) qv_set_message_stream(i % 2 == 0 ? nullptr : file.get());
  for (auto& p : printers) p.join();
  qv_set_message_stream(file.get());
  // Whatever reached the file is a sequence of whole texts.
  const std::string text = file.text();
  const std::string unit = "No memory allocated .. ";
  ASSERT_EQ(text.size() % unit.size(), 0u);
  for (std::size_t i = 0; i < text.size(); i += unit.size()) EXPECT_EQ(text.substr(i, unit.size()), unit);
}
