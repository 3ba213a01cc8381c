// Address-space limits for tests that run a compile or a query that could
// take memory without bound: under a limit, an allocation past it fails at
// once instead of taking the machine down.
//
// A sanitizer reserves terabytes of address space and maps its large blocks
// afresh, so the limits apply in plain builds only: TARVO_TEST_ADDRESS_LIMIT
// is 1 there and 0 under AddressSanitizer or ThreadSanitizer, and tests that
// need a limit to mean anything compile only when it is 1.

#ifndef TARVO_TESTS_COMMON_ADDRESS_LIMIT_H
#define TARVO_TESTS_COMMON_ADDRESS_LIMIT_H

#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARVO_TEST_ADDRESS_LIMIT 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TARVO_TEST_ADDRESS_LIMIT 0
#endif
#endif
#ifndef TARVO_TEST_ADDRESS_LIMIT
#define TARVO_TEST_ADDRESS_LIMIT 1
#endif

namespace tarvo {
namespace test {

// Caps the calling process's address space at `limit` bytes for good (soft
// and hard limit): for a child process that ends after the call under test.
inline void cap_address_space(rlim_t limit)
{
    const struct rlimit rl = {limit, limit};
    setrlimit(RLIMIT_AS, &rl);
}

// Lowers the soft address-space limit for the lifetime of the object; the
// hard limit stays, so the old value can be restored.
struct address_limit_t {
    struct rlimit saved;
    explicit address_limit_t(rlim_t limit)
    {
        getrlimit(RLIMIT_AS, &saved);
        struct rlimit rl = saved;
        rl.rlim_cur = limit;
        setrlimit(RLIMIT_AS, &rl);
    }
    ~address_limit_t() { setrlimit(RLIMIT_AS, &saved); }
    address_limit_t(const address_limit_t &) = delete;
    address_limit_t &operator=(const address_limit_t &) = delete;
};

} // namespace test
} // namespace tarvo

#endif // TARVO_TESTS_COMMON_ADDRESS_LIMIT_H
