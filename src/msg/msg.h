#ifndef TARVO_SRC_MSG_MSG_H
#define TARVO_SRC_MSG_MSG_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

#include "src/msg/location.h"
#include "src/msg/warn.h"

#if defined(__GNUC__)
#define TARVO_PRINTF_(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define TARVO_PRINTF_(fmt, args)
#endif

namespace tarvo {

// Diagnostics go to standard error, or to the capture of the calling thread
// while a diag_capture_t is alive on it.
//
// Outside a capture nothing here stops the process except vernum and
// fail_compile: the routines print and return, and the caller ends the
// process. Inside a capture the errors (`error`, Msg::error, fail_compile)
// record their text and then end the compile by throwing compile_error, so
// the caller's own exit is never reached; everything built so far must be
// held by owners whose destructors release it.

// Why a compile failed. The reporting compile turns it into its result code.
enum class fault_t {
    BAD_PATTERN,   // lexical, syntax, lowering or option error
    TOO_LARGE,     // a size limit of the pattern or of an automaton
    OUT_OF_MEMORY  // an allocation failed
};

// Ends a compile inside a capture. It carries no text: the text is already
// in the capture.
struct compile_error {
    fault_t fault;
};

// Redirects the diagnostics of the calling thread into a caller's buffer for
// the lifetime of the object. The buffer receives the bytes that would have
// gone to standard error, truncated to `size` - 1 and always NUL-terminated
// (nothing is written when `size` is 0 or `buf` is null). Writing needs no
// allocation, so an out-of-memory message can be captured too. Captures
// nest: the innermost one on a thread receives the text.
class diag_capture_t {
    char *const buf;
    const size_t size;
    size_t len;  // bytes written so far, including those cut off
    diag_capture_t *const outer;

public:
    diag_capture_t(char *buf, size_t size);
    ~diag_capture_t();
    diag_capture_t(const diag_capture_t &) = delete;
    diag_capture_t &operator=(const diag_capture_t &) = delete;

    // Bytes of diagnostics so far, whether or not they fitted.
    size_t length() const { return len; }

    void append(const char *fmt, va_list args);

    // The capture of the calling thread, or null.
    static diag_capture_t *active();
};

// Writes the printf-formatted text, as it is, to standard error or to the
// capture of the calling thread. Never fails, never exits.
void diag_printf(const char *fmt, ...) TARVO_PRINTF_(1, 2);

// Ends a failed compile: exit status 1 outside a capture, compile_error with
// `fault` inside one.
[[noreturn]] void fail_compile(fault_t fault = fault_t::BAD_PATTERN);

// Prints "tarvo: error: ", the printf-formatted text and a newline. Inside a
// capture it then ends the compile as fail_compile(BAD_PATTERN) does.
void error(const char *fmt, ...) TARVO_PRINTF_(1, 2);

// The same for an error of another kind, such as a size limit (TOO_LARGE).
void error(fault_t fault, const char *fmt, ...) TARVO_PRINTF_(2, 3);

// Prints like `error` but never ends the compile: for an error that a later
// one completes, such as a lexical error, which the parser follows with its
// syntax error.
void note_error(const char *fmt, ...) TARVO_PRINTF_(1, 2);

// Reports a command-line option that is missing its argument.
void error_arg(const char *option);

// Help text of the generator's options, on standard output.
void usage();

// "tarvo <version>" on standard output.
void version();

// The six-digit version number on standard output; exits with status 1 if
// the version string cannot be converted.
void vernum();

// The prefix that places a message in a start condition: empty for no
// condition, otherwise "in condition '<cond>' " with a trailing blank.
std::string incond(const std::string &cond);

// Located errors and warnings.  Locations index `filenames`; a location
// whose file index is outside it (as NOWHERE always is) prints no location.
class Msg {
public:
    enum location_format_t : uint32_t {
        LOCFMT_COLON = 0,  // "file:line:column: "
        LOCFMT_PAREN = 1   // "file(line,column): "
        // any other value: no location
    };

    std::vector<std::string> filenames;
    Warn warn;
    uint32_t location_format;

    // No file names, every warning off, the colon style.
    Msg();
    Msg(const Msg &) = delete;
    Msg &operator=(const Msg &) = delete;

    void print_location(const loc_t &loc) const;

    // Location, "error: ", the formatted text and a newline. Inside a
    // capture it then ends the compile as fail_compile(BAD_PATTERN) does.
    void error(const loc_t &loc, const char *fmt, ...) const TARVO_PRINTF_(3, 4);

    // Location and "error: " or "warning: ".
    void warning_start(const loc_t &loc, bool is_error) const;

    // " [-W<name>]" or " [-Werror-<name>]" unless `name` is null, then a
    // newline.
    void warning_end(const char *name, bool is_error) const;

    void warning(const char *name, const loc_t &loc, bool is_error,
                 const char *fmt, ...) const TARVO_PRINTF_(5, 6);
};

} // namespace tarvo

#endif // TARVO_SRC_MSG_MSG_H
