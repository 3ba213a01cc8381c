#ifndef TARVO_LIB_NFA_BACKWARD_CACHE_H
#define TARVO_LIB_NFA_BACKWARD_CACHE_H

#include <stddef.h>
#include <stdint.h>
#include <memory>
#include <vector>

namespace tarvo {
namespace libtarvo {

// Closures of the backward POSIX matcher (REG_NFA | REG_BACKWARD) kept for
// replay: a bounded cache, filled at match time, of the closures of steps
// whose configurations all name one row of position pairs. Such a closure
// is a function of its start states (in order) and of the class of that row
// on the closing tags the closure can write (each tag's leftmost occurrence
// not met, met as a negative tag, or met at a position to the right); see
// regexec_nfa_backward.cc, which fills and reads it.
//
// The storage is sized when the record is made and never grows: when an
// entry does not fit, the cache is emptied and filled again, so a match
// allocates nothing and the memory stays bounded. A context has its own
// cache, as it has its own rows.
struct backward_cache_t {
    // The most start states a cached closure may have.
    static constexpr size_t MAX_START = 16;
    // Words of an item before its operations: the state's index, the number
    // of operations, the link (entry number + 1 of the step that follows
    // when the item is kept alone, 0 if not known) and the link's two extra
    // tags (see regexec_nfa_backward.cc).
    static constexpr size_t ITEM_HEAD = 5;

    // Bits of a folded operation on one tag of a row (the tag's index in
    // the low bits): the leftmost occurrence becomes the current position,
    // or absent with LEFT_ABSENT; with RIGHT_SET the rightmost occurrence,
    // if not met yet, becomes the current position, or absent with
    // RIGHT_ABSENT.
    static constexpr uint32_t LEFT_ABSENT = 0x80000000u;
    static constexpr uint32_t RIGHT_SET = 0x40000000u;
    static constexpr uint32_t RIGHT_ABSENT = 0x20000000u;
    static constexpr uint32_t TAG_MASK = 0x1FFFFFFFu;

    // An entry's key is its start states' indices, then the classes of
    // the closing tags (tag 2j + 1 at bits 2 (j % 16) of word j / 16: 0 not
    // met, 1 absent, 2 to the right; 0 also for tags the closure cannot
    // write).
    struct entry_t {
        uint32_t hash;
        uint32_t key;      // in `words`
        uint32_t nkey;
        uint32_t items;    // in `words`: per kept state ITEM_HEAD words, then n operations
        uint32_t nitems;
    };

    bool enabled = false;
    // Per state of the NFA, mask_words words whose bit j says that closing
    // tag 2j + 1 is written by some tag state of the state's epsilon closure.
    std::vector<uint64_t> tag_masks;
    size_t mask_words = 0;
    size_t class_words = 0;          // words of the classes in a key
    std::vector<uint64_t> mask_scratch;  // mask_words: the mask of a step
    std::vector<uint32_t> key_scratch;   // MAX_START + class_words: its key
    std::vector<uint32_t*> kept_scratch; // range and final states: the items a step keeps
    std::vector<uint32_t> slots;     // open addressing, entry number + 1, 0 if free
    std::vector<entry_t> entries;
    size_t nentries = 0;
    std::vector<uint32_t> words;
    size_t nwords = 0;
    size_t min_words = 0;            // the words of the largest entry there can be

    // Counted for the tests: closures replayed, closures run and stored,
    // and times the cache was emptied to make room.
    uint64_t hits = 0, misses = 0, flushes = 0;

    // Forgets every entry.
    void flush();
    // Drops the cache: every closure then runs at match time.
    void disable();
    // Shrinks the storage to `max_entries` entries (at least one) and
    // `max_words` words (at least min_words), emptied, for tests of the
    // refill path.
    void shrink(size_t max_entries, size_t max_words);
};

// The steps of the backward matcher's forward pass (the search for the end
// of the longest match), kept as a bounded lazy DFA: a DFA state is the set
// of forward NFA states that a step starts from, and its transition on a
// byte is the set that the next step starts from, worked out by the NFA
// simulation the first time it is taken. A state also records whether the
// final state is in its closure. The storage is sized when the record is
// made; when it is full the DFA is emptied and built again.
struct forward_dfa_t {
    static constexpr uint32_t UNKNOWN = 0;           // transition not worked out yet
    static constexpr uint32_t DEAD = 0xFFFFFFFFu;    // to the empty set

    bool enabled = false;
    size_t max_states = 0;
    size_t nstates = 0;
    // max_states x 256: UNKNOWN, DEAD or state + 1; a state's row is
    // cleared when the state is added, so the rest is never read unwritten.
    std::unique_ptr<uint32_t[]> next;
    std::vector<uint8_t> final;      // max_states: the final state is in the closure
    std::vector<uint32_t> set_at;    // max_states: the state's set in `sets`
    std::vector<uint32_t> set_len;   // max_states
    std::vector<uint32_t> hashes;    // max_states
    std::vector<uint32_t> slots;     // open addressing, state + 1, 0 if free
    std::vector<uint32_t> sets;      // forward NFA state indices, sorted per set
    size_t nsets = 0;
    std::vector<uint32_t> scratch;   // one set being built
    uint64_t flushes = 0;            // counted for the tests

    // Forgets every state.
    void flush();
    // Shrinks the DFA to `states` states (at least one), emptied, for tests
    // of the refill path.
    void shrink(size_t states);
};

} // namespace libtarvo
} // namespace tarvo

#endif // TARVO_LIB_NFA_BACKWARD_CACHE_H
