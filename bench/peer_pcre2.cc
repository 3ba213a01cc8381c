// PCRE2 as a peer, interpreted and JIT-compiled: anchored, every group
// captured. Long subjects iterate groups many times, so the backtracking
// limits are raised far enough for the 1 MB workloads.

#define PCRE2_CODE_UNIT_WIDTH 8
#include "bench/engines.h"

#include <pcre2.h>

namespace tarvo_bench {
namespace {

// Holds every PCRE2 object for one compiled pattern; each member starts null so pcre2_release_ can
// free a partly built record.
struct compiled_t {
    pcre2_code *code = nullptr;
    pcre2_match_data *data = nullptr;
    pcre2_match_context *mctx = nullptr;
    pcre2_jit_stack *stack = nullptr;
    bool jit = false;
};

// Frees only the members that were created, so it serves the failure paths of pcre2_compile_ as
// well as normal release.
void pcre2_release_(void *p)
{
    compiled_t *c = static_cast<compiled_t *>(p);
    if (c->stack) pcre2_jit_stack_free(c->stack);
    if (c->mctx) pcre2_match_context_free(c->mctx);
    if (c->data) pcre2_match_data_free(c->data);
    if (c->code) pcre2_code_free(c->code);
    delete c;
}

// `jit` is the engine's flags value, 0 for "pcre2" and 1 for "pcre2_jit"; returns null if the
// pattern or its JIT compilation fails.
void *pcre2_compile_(const char *pattern, int jit)
{
    compiled_t *c = new compiled_t;
    int err;
    PCRE2_SIZE erroff;
    c->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                            PCRE2_ANCHORED, &err, &erroff, nullptr);
    if (!c->code) {
        pcre2_release_(c);
        return nullptr;
    }
    c->data = pcre2_match_data_create_from_pattern(c->code, nullptr);
    c->mctx = pcre2_match_context_create(nullptr);
    pcre2_set_heap_limit(c->mctx, 4u << 20);       // KiB: 4 GiB
    // Match and depth limits are raised to the largest 32-bit value so long subjects are not cut
    // off by a limit error.
    pcre2_set_match_limit(c->mctx, 0xFFFFFFFFu);
    pcre2_set_depth_limit(c->mctx, 0xFFFFFFFFu);
    if (jit) {
        if (pcre2_jit_compile(c->code, PCRE2_JIT_COMPLETE) != 0) {
            pcre2_release_(c);
            return nullptr;
        }
        // The JIT stack starts at 32 KiB and may grow to 1 GiB; assigning it to the match context
        // makes JIT matches use it.
        c->stack = pcre2_jit_stack_create(32 * 1024, 1u << 30, nullptr);
        pcre2_jit_stack_assign(c->mctx, nullptr, c->stack);
        c->jit = true;
    }
    return c;
}

long pcre2_match_(void *p, const char *subject, size_t len)
{
    compiled_t *c = static_cast<compiled_t *>(p);
    const PCRE2_SPTR s = reinterpret_cast<PCRE2_SPTR>(subject);
    // Anchoring comes from PCRE2_ANCHORED given at compile time; the interpreted call passes it
    // again.
    const int rc = c->jit
        ? pcre2_jit_match(c->code, s, len, 0, 0, c->data, c->mctx)
        : pcre2_match(c->code, s, len, 0, PCRE2_ANCHORED, c->data, c->mctx);
    // Any error other than no match gives -2, which never equals a subject length, so the row is
    // rejected.
    if (rc < 0) return rc == PCRE2_ERROR_NOMATCH ? -1 : -2;
    // Ovector entry 1 is the end offset of the overall match, which starts at 0 because the match
    // is anchored.
    return static_cast<long>(pcre2_get_ovector_pointer(c->data)[1]);
}

} // namespace

void add_pcre2_engines(std::vector<engine_t> &engines)
{
    engines.push_back({"pcre2", false, pcre2_compile_, pcre2_match_, pcre2_release_, 0});
    engines.push_back({"pcre2_jit", false, pcre2_compile_, pcre2_match_, pcre2_release_, 1});
}

} // namespace tarvo_bench
