/*
 * Each diagnostic is assembled from several small writes, and vdiag sends every piece to the
 * innermost live diag_capture_t of the thread or, when there is none, to standard error. A
 * diag_capture_t pushes itself on construction and pops itself on destruction, so the thread_local
 * pointer always names the innermost live capture. The error routines check that same pointer
 * after printing to decide between throwing compile_error and returning. Msg adds a file location
 * in front and a warning tag behind the same routing.
 */
#include "src/msg/msg.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include "src/msg/ver_to_vernum.h"

// Error printing, located messages and the version routines.  Every routine
// writes its message piecewise to standard error (or to the capture of the
// calling thread) and returns, except that inside a capture the errors end
// the compile by throwing; output errors of the standard streams are ignored.

namespace tarvo {

// version() prints this text as it is, and vernum() passes it through ver_to_vernum, so it must
// stay in that format; "2.1.1" gives "020101".
static const char *const VERSION = "2.1.1";

static const char *const HELP =
    "usage: tarvo [options] <input> -o <output>\n"
    "\n"
    "Generates a lexer from regular expressions.\n"
    "\n"
    "  -h, -?, --help           show this text and exit\n"
    "  -v, --version            show the version and exit\n"
    "  -V, --vernum             show the version number and exit\n"
    "  -o, --output=FILE        write the lexer to FILE\n"
    "  --depfile=FILE           write the dependencies of the output to FILE\n"
    "  -I DIR                   add DIR to the include directories\n"
    "  -b, --bit-vectors        use bit vectors for character tests\n"
    "  -g, --computed-gotos     use computed gotos (implies -b)\n"
    "  -s, --nested-ifs         use nested ifs for character tests\n"
    "  -c, --conditions         enable start conditions\n"
    "  -f, --storable-state     generate a lexer that can save its state\n"
    "  -T, --tags               enable tags\n"
    "  -P, --posix-captures     POSIX capturing groups (implies -T)\n"
    "  --case-insensitive       match all strings case-insensitively\n"
    "  --case-inverted          invert the meaning of quotes\n"
    "  --case-ranges            use case ranges in switches\n"
    "  --empty-class=POLICY     match-empty, match-none or error\n"
    "  --input=API              default or custom input API\n"
    "  --api-style=STYLE        functions or free-form API primitives\n"
    "  -e, --ecb                EBCDIC encoding\n"
    "  -w, --wide-chars         UCS-2 encoding\n"
    "  -x, --utf-16             UTF-16 encoding\n"
    "  -u, --unicode            UTF-32 encoding\n"
    "  -8, --utf-8              UTF-8 encoding\n"
    "  --encoding-policy=P      fail, substitute or ignore surrogates\n"
    "  -i, --no-debug-info      omit line directives\n"
    "  -d, --debug-output       emit debug calls\n"
    "  -W                       enable every warning\n"
    "  -Werror                  report every warning as an error\n"
    "  -W<warning>, -Wno-<warning>, -Werror-<warning>, -Wno-error-<warning>\n"
    "                           switch one warning: condition-order,\n"
    "                           empty-character-class, match-empty-string,\n"
    "                           nondeterministic-tags, swapped-range,\n"
    "                           undefined-control-flow, unreachable-rules,\n"
    "                           useless-escape, sentinel-in-midrule\n"
    "  --location-format=F      gnu (file:line:column) or msvc (file(line,column))\n";

// The innermost capture of each thread; captures never cross threads.
static thread_local diag_capture_t *current_capture = nullptr;

// A null buf forces size to 0, so append never writes through it. Captures must be destroyed in
// the reverse order of their construction, because the destructor reinstates `outer`.
diag_capture_t::diag_capture_t(char *buf, size_t size)
    : buf(buf), size(buf ? size : 0), len(0), outer(current_capture)
{
    // This makes the buffer read as an empty string even when no diagnostic arrives.
    if (this->size > 0) buf[0] = '\0';
    current_capture = this;
}

diag_capture_t::~diag_capture_t()
{
    current_capture = outer;
}

diag_capture_t *diag_capture_t::active()
{
    return current_capture;
}

void diag_capture_t::append(const char *fmt, va_list args)
{
    // Invariant: buf[min(len, size - 1)] is the terminating NUL.
    const size_t used = len < size ? len : (size > 0 ? size - 1 : 0);
    // Once len reaches size, used stays at size - 1. For example, with size 8 and len 10, used is
    // 7 and room is 1, so vsnprintf writes only the NUL.
    char *dst = size > 0 ? buf + used : nullptr;
    const size_t room = size > 0 ? size - used : 0;
    // With a null dst and a room of 0, vsnprintf writes nothing and still returns the full length,
    // which is how len keeps counting bytes that were cut off.
    const int n = vsnprintf(dst, room, fmt, args);
    // A negative result, from a formatting error, leaves len unchanged.
    if (n > 0) len += static_cast<size_t>(n);
}

static void vdiag(const char *fmt, va_list args)
{
    if (diag_capture_t *c = current_capture) {
        c->append(fmt, args);
    } else {
        vfprintf(stderr, fmt, args);
    }
}

void diag_printf(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vdiag(fmt, args);
    va_end(args);
}

void fail_compile(fault_t fault)
{
    // The throw unwinds to the code that owns the capture; without a capture the process ends with
    // status 1.
    if (current_capture) throw compile_error{fault};
    exit(1);
}

static void verror(const char *fmt, va_list args)
{
    // The prefix, the text and the newline are three separate writes, so a capture that fills up
    // truncates them in that order.
    diag_printf("tarvo: error: ");
    vdiag(fmt, args);
    diag_printf("\n");
}

void error(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    verror(fmt, args);
    va_end(args);
    // Outside a capture error returns, and the caller decides whether to stop.
    if (current_capture) fail_compile(fault_t::BAD_PATTERN);
}

void error(fault_t fault, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    verror(fmt, args);
    va_end(args);
    if (current_capture) fail_compile(fault);
}

void note_error(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    verror(fmt, args);
    va_end(args);
}

void error_arg(const char *option)
{
    // This goes through error, so inside a capture a missing option argument also throws
    // BAD_PATTERN.
    error("expected argument to option %s", option);
}

void usage()
{
    // Help and version output go to standard output, never to a capture.
    fputs(HELP, stdout);
}

void version()
{
    printf("tarvo %s\n", VERSION);
}

void vernum()
{
    const std::string vn = ver_to_vernum(VERSION);
    if (vn.empty()) {
        // Inside a capture this error throws before reaching exit.
        error("failed to convert version to vernum");
        exit(1);
    }
    printf("%s\n", vn.c_str());
}

std::string incond(const std::string &cond)
{
    if (cond.empty()) return std::string();
    // For example, "init" gives "in condition 'init' ", whose trailing blank separates it from the
    // message that follows.
    return "in condition '" + cond + "' ";
}

Msg::Msg()
    : filenames()
    , warn(*this)
    , location_format(LOCFMT_COLON)
{}

void Msg::print_location(const loc_t &loc) const
{
    // Locations of the library's own parser (NOWHERE) name no file.
    if (loc.file >= filenames.size()) return;

    const char *file = filenames[loc.file].c_str();
    switch (location_format) {
    case LOCFMT_COLON:
        diag_printf("%s:%u:%u: ", file, loc.line, loc.column);
        break;
    case LOCFMT_PAREN:
        diag_printf("%s(%u,%u): ", file, loc.line, loc.column);
        break;
    default:
        break;
    }
}

void Msg::error(const loc_t &loc, const char *fmt, ...) const
{
    print_location(loc);
    diag_printf("error: ");
    va_list args;
    va_start(args, fmt);
    vdiag(fmt, args);
    va_end(args);
    diag_printf("\n");
    // This uses the same fault as the plain error(), so a located error inside a capture also ends
    // as BAD_PATTERN.
    if (current_capture) fail_compile(fault_t::BAD_PATTERN);
}

void Msg::warning_start(const loc_t &loc, bool is_error) const
{
    print_location(loc);
    diag_printf("%s: ", is_error ? "error" : "warning");
}

void Msg::warning_end(const char *name, bool is_error) const
{
    if (name != nullptr) {
        // For example, the name "useless-escape" with is_error set gives "
        // [-Werror-useless-escape]".
        diag_printf(" [-W%s%s]", is_error ? "error-" : "", name);
    }
    diag_printf("\n");
}

void Msg::warning(const char *name, const loc_t &loc, bool is_error,
                  const char *fmt, ...) const
{
    // A warning that is_error marks as an error is only labelled "error"; nothing here ends the
    // compile, even inside a capture.
    warning_start(loc, is_error);
    va_list args;
    va_start(args, fmt);
    vdiag(fmt, args);
    va_end(args);
    warning_end(name, is_error);
}

} // namespace tarvo
