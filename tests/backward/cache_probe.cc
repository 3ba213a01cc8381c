/*
 * Wraps a `regex_t` that is held behind a void pointer, so this file alone includes the library's
 * `<regex.h>`. The constructor runs regcomp, and the destructor frees the record. The helpers cast
 * the record's simctx to reach the closure cache and the forward lazy DFA, which `disable` and
 * `shrink` change together. `match` runs regexec and turns each submatch into "(so,eo)" text.
 */
#include "tests/backward/cache_probe.h"

#include <vector>

#include "lib/nfa/simctx.h"
#include "src/nfa/phistory.h"
#include "tarvo/regex.h"

namespace tarvo {
namespace test {

namespace {

regex_t &re(void *record) { return *static_cast<regex_t*>(record); }

libtarvo::backward_cache_t &cache(void *record)
{
    // Assumes that simctx holds a `simctx_t<phistory_t>`, which is so only for records compiled
    // with the backward NFA flags.
    return static_cast<libtarvo::simctx_t<phistory_t>*>(re(record).simctx)->backward_cache;
}

libtarvo::forward_dfa_t &dfa(void *record)
{
    return static_cast<libtarvo::simctx_t<phistory_t>*>(re(record).simctx)->forward_dfa;
}

} // namespace

cache_probe_t::cache_probe_t(const char *pattern, int flags)
    : record(new regex_t), compiled(false)
{
    compiled = regcomp(&re(record), pattern, flags) == 0;
}

cache_probe_t::~cache_probe_t()
{
    // regfree runs only after a successful regcomp, but the allocated record is always deleted.
    if (compiled) regfree(&re(record));
    delete static_cast<regex_t*>(record);
}

// True only when both the cache and the DFA are enabled, so disabling either one makes this false.
bool cache_probe_t::cached() const { return cache(record).enabled && dfa(record).enabled; }

void cache_probe_t::disable()
{
    cache(record).disable();
    dfa(record).enabled = false;
}

void cache_probe_t::shrink()
{
    cache(record).shrink(1, 0);
    dfa(record).shrink(1);
}

uint64_t cache_probe_t::dfa_flushes() const { return dfa(record).flushes; }
uint64_t cache_probe_t::hits() const { return cache(record).hits; }
uint64_t cache_probe_t::misses() const { return cache(record).misses; }
uint64_t cache_probe_t::flushes() const { return cache(record).flushes; }

std::string cache_probe_t::match(const std::string &subject) const
{
    regex_t &r = re(record);
    std::vector<regmatch_t> m(r.re_nsub);
    if (regexec(&r, subject.c_str(), m.size(), m.data(), 0) != 0) return "no match";
    std::string s;
    for (const regmatch_t &x : m) {
        s += "(" + std::to_string(x.rm_so) + "," + std::to_string(x.rm_eo) + ")";
    }
    return s;
}

} // namespace test
} // namespace tarvo
