#ifndef TARVO_SRC_DFA_TAGSET_H
#define TARVO_SRC_DFA_TAGSET_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <vector>

#include "src/util/lookup.h"

namespace tarvo {

// Sets of tags, hash-consed: each distinct set has one identifier, so two
// sets are equal exactly when their identifiers are. A set is a bit vector
// of `nwords` 64-bit words (bit t of word t / 64 for tag t). Identifier 0
// is the empty set. Sets are never removed; the table holds one copy of
// each distinct set inserted.
class tagset_table_t {
    size_t nwords;
    std::vector<uint64_t> words;   // set k is words[k * nwords .. (k + 1) * nwords)
    std::vector<uint32_t> counts;  // the number of tags of each set
    lookup_t<uint32_t> index;      // identifiers by hash of their words

    uint32_t hash(const uint64_t *w) const
    {
        return hash32(static_cast<uint32_t>(nwords), w, nwords * sizeof(uint64_t));
    }

public:
    tagset_table_t() : nwords(0), words(), counts(), index() {}

    // An empty table for tags below `ntags`, holding the empty set; only
    // once, before any other use.
    void init(size_t ntags)
    {
        nwords = (ntags + 63) / 64;
        // Room for the sets of a usual compile rather than a few
        // reallocations of each array.
        words.reserve(64 * nwords);
        counts.reserve(64);
        index.reserve(64);
        std::vector<uint64_t> empty(nwords, 0);
        insert(empty.data());
    }

    size_t words_per_set() const { return nwords; }

    // The identifier of the set held in w (nwords words).
    uint32_t insert(const uint64_t *w)
    {
        const uint32_t h = hash(w);
        const uint64_t *base = words.data();
        const size_t n = nwords;
        auto same = [base, n, w](uint32_t k, uint32_t) {
            return n == 0 || memcmp(base + k * n, w, n * sizeof(uint64_t)) == 0;
        };
        uint32_t id = index.find_with(h, 0, same);
        if (id != lookup_t<uint32_t>::NIL) return id;

        uint32_t c = 0;
        for (size_t i = 0; i < n; ++i) c += static_cast<uint32_t>(__builtin_popcountll(w[i]));
        id = index.size();
        words.insert(words.end(), w, w + n);
        counts.push_back(c);
        index.push(h, id);
        return id;
    }

    const uint64_t *operator[](uint32_t id) const { return words.data() + id * nwords; }
    uint32_t count(uint32_t id) const { return counts[id]; }
    uint32_t size() const { return index.size(); }
    // Bytes held: the words, the counts and the index.
    size_t bytes() const { return size() * (nwords * sizeof(uint64_t) + 4 * sizeof(uint32_t)); }
};

} // namespace tarvo

#endif // TARVO_SRC_DFA_TAGSET_H
