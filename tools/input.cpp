// Files and standard input, and the tables read from them.
#include "input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>

#include "text.h"
#include "tool.h"

namespace qvtool {

std::string displayName(const std::string& path) { return path == "-" ? "stdin" : path; }

// Reads in blocks of up to 64 kB, testing the size before each append, so `data` never grows past
// `limit`; input of exactly `limit` bytes is accepted. Empty input returns an empty string without
// calling `checkStart`, so the caller has to handle that case.
std::string readInput(const std::string& path, std::size_t limit,
                      const std::function<std::string(const std::string&)>& checkStart) {
  std::FILE* f = stdin;
  if (path != "-") {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) throw Failure{kExitUsage, path + ": " + std::strerror(errno)};
    // On Linux, opening a directory for reading succeeds and only the first read fails, so it is
    // refused here with a clear reason.
    if (S_ISDIR(st.st_mode)) throw Failure{kExitUsage, path + ": is a directory"};
    f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) throw Failure{kExitUsage, path + ": " + std::strerror(errno)};
  }
  // Closes the file however the reading ends.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f == stdin ? nullptr : f, std::fclose);
  std::string data;
  char buf[65536];
  std::size_t n = 0;
  // An empty std::function tests false, so without a `checkStart` the check counts as done.
  bool checked = !checkStart;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    if (data.size() + n > limit) {
      throw Failure{kExitUsage, displayName(path) + ": larger than " + std::to_string(limit) + " bytes"};
    }
    data.append(buf, n);
    if (!checked) {
      const std::string error = checkStart(data);
      if (!error.empty()) throw Failure{kExitUsage, displayName(path) + ": " + error};
      checked = true;
    }
  }
  // fread returns 0 both at the end and on an error; only ferror tells a complete file from one
  // cut short.
  if (std::ferror(f) != 0) {
    if (f == stdin) throw Failure{kExitUsage, "stdin: cannot read standard input"};
    throw Failure{kExitUsage, path + ": " + std::strerror(errno)};
  }
  return data;
}

TableInput::TableInput(const std::string& path) : path_(path) {
  if (path == "-") {
    file_ = stdin;
  } else {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) throw Failure{kExitUsage, path + ": " + std::strerror(errno)};
    if (S_ISDIR(st.st_mode)) throw Failure{kExitUsage, path + ": is a directory"};
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) throw Failure{kExitUsage, path + ": " + std::strerror(errno)};
  }
  // The callback returns the bytes read, 0 at the end or -1 on an error. It captures `this`, so
  // the object must stay at its address while `lines_` lives. errno is saved at once because later
  // calls may overwrite it before fail() runs.
  lines_ = std::make_unique<LineReader>([this](char* buffer, std::size_t size) -> long {
    const std::size_t n = std::fread(buffer, 1, size, file_);
    if (n == 0 && std::ferror(file_) != 0) {
      readErrno_ = errno;
      return -1;
    }
    return static_cast<long>(n);
  });
  scanner_ = std::make_unique<TableScanner>(lines_.get(), displayName(path));
  std::string error;
  if (!scanner_->start(&error)) fail(error);
}

TableInput::~TableInput() {
  if (file_ != nullptr && file_ != stdin) std::fclose(file_);
}

// A saved read error takes precedence over `error`, which may only describe its consequence.
void TableInput::fail(const std::string& error) const {
  if (readErrno_ != 0) throw Failure{kExitUsage, source() + ": " + std::strerror(readErrno_)};
  throw Failure{kExitUsage, source() + ": " + error};
}

std::string TableInput::label(const std::string& spec) const {
  std::string unused;
  return columnLabel(scanner_->header(), findColumn(scanner_->header(), scanner_->columns(), spec, &unused));
}

std::vector<std::vector<double>> TableInput::columns(const std::vector<std::string>& specs,
                                                     const CommonOptions& options, RowTrace* trace) {
  std::vector<long> columns;
  std::string error;
  // Every spec is resolved before scanning starts, so an unknown column is refused without
  // consuming data rows.
  for (const std::string& spec : specs) {
    const long k = findColumn(scanner_->header(), scanner_->columns(), spec, &error);
    if (k < 0) throw Failure{kExitUsage, source() + ": " + error};
    columns.push_back(k);
  }
  std::vector<std::vector<double>> out;
  long skipped = 0;
  if (!scanNumericColumns(scanner_.get(), columns, options.skipBad, &out, &skipped, &error, trace)) {
    // A bad field's message names the file and line; a malformed line's names the line only.
    if (error.compare(0, source().size() + 1, source() + ":") == 0) {
      // The message already begins with the source name, as in "stdin:", and fail() would put it
      // there twice.
      throw Failure{kExitUsage, error + " (--skip-bad drops such rows)"};
    }
    fail(error);
  }
  if (skipped > 0) {
    std::cerr << "qvmath: " << printable(source()) << ": skipped " << skipped
              << (skipped == 1 ? " row" : " rows") << " with a missing, empty or non-finite field\n";
  }
  // Testing `out` first keeps `out[0]` valid when there are no columns.
  if (out.empty() || out[0].empty()) throw Failure{kExitUsage, source() + ": no usable data rows"};
  return out;
}

}  // namespace qvtool
