// TRE (a POSIX tagged NFA) as a peer. TRE's header declares its own regex_t
// and regcomp, so this file includes no other regex header.

#include "bench/engines.h"

#include <tre/tre.h>

namespace tarvo_bench {
namespace {

struct compiled_t {
    regex_t re;
    std::vector<regmatch_t> pmatch;
};

void *tre_compile(const char *pattern, int)
{
    compiled_t *c = new compiled_t;
    if (tre_regcomp(&c->re, pattern, REG_EXTENDED) != 0) {
        delete c;
        return nullptr;
    }
    c->pmatch.resize(c->re.re_nsub + 1);
    return c;
}

long tre_match(void *p, const char *subject, size_t len)
{
    compiled_t *c = static_cast<compiled_t *>(p);
    if (tre_regnexec(&c->re, subject, len, c->pmatch.size(), c->pmatch.data(), 0) != 0) return -1;
    return c->pmatch[0].rm_so == 0 ? static_cast<long>(c->pmatch[0].rm_eo) : -1;
}

void tre_release(void *p)
{
    compiled_t *c = static_cast<compiled_t *>(p);
    tre_regfree(&c->re);
    delete c;
}

} // namespace

void add_tre_engines(std::vector<engine_t> &engines)
{
    engines.push_back({"tre", false, tre_compile, tre_match, tre_release, 0});
}

} // namespace tarvo_bench
