// The destination of the library's printed messages, shared by every thread.
#include <qvmath/messages.h>

#include <atomic>

#include "core/core_detail.h"

namespace {

// Standard output until the host names another stream. A function-local static, so that it is set up on
// first use even by a message printed during another object's static initialisation.
std::atomic<std::FILE*>& stream_slot() {
  static std::atomic<std::FILE*> slot{stdout};
  return slot;
}

}  // namespace

void qv_set_message_stream(std::FILE* stream) { stream_slot().store(stream); }

namespace qvmath::detail {

std::FILE* message_stream() { return stream_slot().load(); }

void write_message(const char* text) {
  std::FILE* stream = message_stream();
  if (stream != nullptr) std::fputs(text, stream);
}

}  // namespace qvmath::detail
