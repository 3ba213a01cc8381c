#ifndef TARVO_SRC_MSG_MSG_H
#define TARVO_SRC_MSG_MSG_H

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

// Diagnostics go to standard error.  Nothing here stops the process except
// vernum: the routines print and return, and the caller exits.

// Prints "tarvo: error: ", the printf-formatted text and a newline.
void error(const char *fmt, ...) TARVO_PRINTF_(1, 2);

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

    // Location, "error: ", the formatted text and a newline.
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
