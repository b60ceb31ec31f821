// Where the library's diagnostic texts go. A few routines of the linear-algebra layer print fixed texts
// ("No memory allocated .. ", "100__\n", "error: Vector Dimension < n \n", the fatal
// "Not enough memory available ..\n") and the print_vector / print_matrix dumps. They go to standard output
// unless the host names another stream.
/// @file
/// @brief The destination of the library's printed messages.
#ifndef QVMATH_MESSAGES_H
#define QVMATH_MESSAGES_H

#include <qvmath/export.h>

#include <cstdio>

/// Sends every message the library prints from now on to `stream`: `nullptr` silences them and `stdout`
/// restores the default. The fatal out-of-memory text goes there too (the process still exits). Safe to
/// call from any thread: a message being printed while the stream changes goes whole to one of the two,
/// and the call waits for it, so that once it returns the library never touches the previous stream
/// again and the caller may close it at once. The stream stays the caller's: the library never closes it.
QVMATH_EXPORT void qv_set_message_stream(std::FILE* stream);

#endif  // QVMATH_MESSAGES_H
