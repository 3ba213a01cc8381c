// The C library's POSIX regex as a peer. Its <regex.h> declares regcomp and
// regex_t like libtarvo's header, so this file includes no other regex header.
// The functions are taken from the C library by name: a program linked with
// a library that exports the same names would otherwise call that one.

#include "bench/engines.h"

#include <dlfcn.h>
#include <regex.h>

namespace tarvo_bench {
namespace {

struct libc_regex_t {
    int (*comp)(regex_t *, const char *, int);
    int (*exec)(const regex_t *, const char *, size_t, regmatch_t *, int);
    void (*free)(regex_t *);
};

const libc_regex_t &libc()
{
    static const libc_regex_t f = [] {
        void *h = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (!h) h = dlopen("libc.so.6", RTLD_NOW);
        libc_regex_t r;
        r.comp = reinterpret_cast<decltype(r.comp)>(dlsym(h, "regcomp"));
        r.exec = reinterpret_cast<decltype(r.exec)>(dlsym(h, "regexec"));
        r.free = reinterpret_cast<decltype(r.free)>(dlsym(h, "regfree"));
        return r;
    }();
    return f;
}

struct compiled_t {
    regex_t re;
    std::vector<regmatch_t> pmatch;
};

void *glibc_compile(const char *pattern, int)
{
    compiled_t *c = new compiled_t;
    if (!libc().comp || libc().comp(&c->re, pattern, REG_EXTENDED) != 0) {
        delete c;
        return nullptr;
    }
    c->pmatch.resize(c->re.re_nsub + 1);
    return c;
}

long glibc_match(void *p, const char *subject, size_t)
{
    compiled_t *c = static_cast<compiled_t *>(p);
    if (libc().exec(&c->re, subject, c->pmatch.size(), c->pmatch.data(), 0) != 0) return -1;
    return c->pmatch[0].rm_so == 0 ? static_cast<long>(c->pmatch[0].rm_eo) : -1;
}

void glibc_release(void *p)
{
    compiled_t *c = static_cast<compiled_t *>(p);
    libc().free(&c->re);
    delete c;
}

} // namespace

void add_glibc_engines(std::vector<engine_t> &engines)
{
    engines.push_back({"glibc", false, glibc_compile, glibc_match, glibc_release, 0});
}

} // namespace tarvo_bench
