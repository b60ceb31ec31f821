// The destination of the library's printed messages, shared by every thread.
#include <qvmath/messages.h>

#include <mutex>

#include "core/core_detail.h"

namespace {

// Guards the stream for the whole of each message and for each switch: once qv_set_message_stream returns,
// no thread is still writing to the stream it replaced, so the host may close that one at once.
// Function-local statics, so that they are set up on first use even by a message printed during another
// object's static initialisation.
std::mutex& stream_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Standard output until the host names another stream; read and written only under stream_mutex.
std::FILE*& stream_slot() {
  static std::FILE* slot = stdout;
  return slot;
}

}  // namespace

void qv_set_message_stream(std::FILE* stream) {
  const std::lock_guard<std::mutex> lock(stream_mutex());
  stream_slot() = stream;
}

namespace qvmath::detail {

MessageStreamLock::MessageStreamLock() : stream_(nullptr) {
  stream_mutex().lock();
  stream_ = stream_slot();
}

MessageStreamLock::~MessageStreamLock() { stream_mutex().unlock(); }

void write_message(const char* text) {
  const MessageStreamLock lock;
  if (lock.stream() != nullptr) std::fputs(text, lock.stream());
}

}  // namespace qvmath::detail
