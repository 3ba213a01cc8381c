#include "src/msg/msg.h"

#include <stdarg.h>
#include <stdio.h>

namespace tarvo {

void error(const char *fmt, ...)
{
    fprintf(stderr, "tarvo: error: ");
    va_list args;
    va_start(args, fmt);
    vfprintf(stderr, fmt, args);
    va_end(args);
    fprintf(stderr, "\n");
}

void error_arg(const char *option)
{
    error("expected argument to option %s", option);
}

} // namespace tarvo
