#ifndef TARVO_TESTS_MSG_RUN_CHILD_H
#define TARVO_TESTS_MSG_RUN_CHILD_H

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace tarvo {
namespace test {

// What a function did in a child process: how the child ended and the exact
// bytes it wrote on standard output and standard error.
struct child_result_t {
    bool exited;      // ended through exit (or by returning)
    int exit_status;  // valid when `exited`
    std::string out;
    std::string err;
};

inline std::string read_all(FILE *f)
{
    std::string s;
    rewind(f);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) s.append(buf, n);
    return s;
}

// Runs `fn` in a forked child whose standard streams go to temporary files,
// so that output is captured byte for byte and an exit ends only the child.
// A child whose `fn` returns exits with status 0.
inline child_result_t run_child(const std::function<void()> &fn)
{
    child_result_t r = {false, -1, std::string(), std::string()};
    FILE *out = tmpfile();
    FILE *err = tmpfile();
    if (out == nullptr || err == nullptr) abort();

    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) abort();
    if (pid == 0) {
        dup2(fileno(out), STDOUT_FILENO);
        dup2(fileno(err), STDERR_FILENO);
        fn();
        fflush(stdout);
        fflush(stderr);
        _exit(0);
    }

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) abort();
    }
    r.exited = WIFEXITED(status);
    r.exit_status = r.exited ? WEXITSTATUS(status) : -1;
    r.out = read_all(out);
    r.err = read_all(err);
    fclose(out);
    fclose(err);
    return r;
}

// Standard error of `fn`, which must return normally; its standard output
// goes to `*out` when `out` is given.
inline std::string stderr_of(const std::function<void()> &fn, std::string *out = nullptr)
{
    const child_result_t r = run_child(fn);
    if (out != nullptr) *out = r.out;
    return r.exited && r.exit_status == 0 ? r.err : "<child failed>" + r.err;
}

} // namespace test
} // namespace tarvo

#endif // TARVO_TESTS_MSG_RUN_CHILD_H
