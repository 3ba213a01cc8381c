// A hand-built trie history inside a real trie simulation context, for
// testing the whole-history comparison on histories chosen by the test.
//
// GoogleTest's headers include the C library's <regex.h>, which collides with
// the library's public header, so the context is reached through this probe,
// compiled on its own.
#ifndef TARVO_TESTS_TRIE_ZTRIE_PROBE_H
#define TARVO_TESTS_TRIE_ZTRIE_PROBE_H

#include <stddef.h>
#include <stdint.h>
#include <vector>

namespace tarvo {
namespace test {

struct znode_spec_t {
    uint32_t tag;
    bool neg;
    int32_t pred;
    uint32_t origin;
    uint32_t step;
};

struct zcmp_t {
    int result;
    int32_t ha;
    int32_t hb;
};

class ztrie_probe_t {
public:
    // The context of a record with at least `heights.size()` tags, whose tag
    // heights are then replaced by `heights` (tag i gets heights[i]).
    explicit ztrie_probe_t(const std::vector<int32_t> &heights);
    ~ztrie_probe_t();
    ztrie_probe_t(const ztrie_probe_t &) = delete;
    ztrie_probe_t &operator=(const ztrie_probe_t &) = delete;

    // Appends a node after the root and the nodes added before; returns its
    // index (the root is node 0).
    int32_t add(const znode_spec_t &n);
    zcmp_t compare(int32_t a, int32_t b);
    size_t cache_size() const;

private:
    void *record;
};

} // namespace test
} // namespace tarvo

#endif // TARVO_TESTS_TRIE_ZTRIE_PROBE_H
