#ifndef TARVO_TESTS_PARSE_CHILD_H
#define TARVO_TESTS_PARSE_CHILD_H

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvo {

// What a child process left behind: its exit status (or -1 if it did not
// exit normally) and everything it wrote on standard error, byte for byte.
struct child_result_t {
    int status;
    std::string err;
};

// Runs `fn` in a forked child with standard error captured through a pipe.
// If `fn` returns, the child exits with status 0. Compile errors end the
// process, so this is how their messages and exit status are observed.
template<typename F>
child_result_t run_in_child(F fn) {
    fflush(stdout);
    fflush(stderr);
    int fds[2];
    if (pipe(fds) != 0) abort();
    const pid_t pid = fork();
    if (pid < 0) abort();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 2);
        close(fds[1]);
        fn();
        fflush(stderr);
        _exit(0);
    }
    close(fds[1]);
    child_result_t r{-1, std::string()};
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buf, sizeof(buf));
        if (n > 0) {
            r.err.append(buf, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    return r;
}

} // namespace tarvo

#endif // TARVO_TESTS_PARSE_CHILD_H
