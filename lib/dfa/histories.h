#ifndef TARVO_LIB_DFA_HISTORIES_H
#define TARVO_LIB_DFA_HISTORIES_H

#include <stddef.h>
#include <stdint.h>
#include <vector>

#include "lib/dfa/rldfa.h"
#include "tarvo/regex.h"

namespace tarvo {
namespace libtarvo {

// Every tag on the path of the match of `string`, in the order the path
// met them (positions ascending), found by the registerless DFA: the
// record's own under REG_REGLESS, otherwise one built from the record's NFA
// for this call alone. Returns false, with nothing listed, when there is no
// match or the record has no DFA (REG_NFA); `len` receives the length of
// the match.
bool match_tag_events(const regex_t *preg, const char *string, regoff_t &len,
                      std::vector<tag_event_t> &events);

// The histories of `nmatch` submatch slots, from the tag events of a match
// of length `len`: slot 0 is the whole match; each later slot lists the
// values its tag pair took, oldest first, pairing the n-th value of the
// opening tag with the n-th value of the closing tag (-1 for a value marked
// absent). A slot whose tags never occur, or that the expression does not
// have, is one pair of -1. `sizes` receives the number of pairs of each
// slot and `offs` all pairs, slot after slot.
void subhistories(const std::vector<Tag> &tags, const std::vector<tag_event_t> &events,
                  regoff_t len, size_t nmatch, std::vector<size_t> &sizes,
                  std::vector<regmatch_t> &offs);

// Tag marker of tag index t in a tagged string: tags 1 and 2 stand for the
// whole match, so tag index t is marker t + 3.
constexpr uint16_t TSTRING_TAG = 0x8000;

// The subject up to `len` interleaved with markers: marker 1, then at each
// position the tags that the path set there (absent ones are left out) in
// the order it met them, then the byte; marker 2 at the end.
void tagged_string(const char *string, regoff_t len, const std::vector<tag_event_t> &events,
                   std::vector<uint16_t> &units);

} // namespace libtarvo
} // namespace tarvo

#endif // TARVO_LIB_DFA_HISTORIES_H
