#ifndef TARVO_SRC_MSG_MSG_H
#define TARVO_SRC_MSG_MSG_H

namespace tarvo {

// Prints "tarvo: error: ", the printf-formatted text and a newline on
// standard error.  Returns normally: the caller decides whether to stop.
void error(const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Reports a command-line option that is missing its argument.
void error_arg(const char *option);

} // namespace tarvo

#endif // TARVO_SRC_MSG_MSG_H
