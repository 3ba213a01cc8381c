/* libtarvo: POSIX-style regular expressions with exact submatch extraction.
 *
 * Plain C interface: the compiled-expression record, the submatch records,
 * the flag bits and the six entry points.  Matching is anchored at offset 0
 * and reports the longest match (POSIX) or the leftmost-greedy match
 * (REG_LEFTMOST) that starts there.  Compile errors are not returned: they
 * are printed on standard error and end the process with status 1.
 *
 * The library is not reentrant: all calls must come from one thread at a
 * time, and one compiled record serves one match at a time.
 */
#ifndef TARVO_REGEX_H
#define TARVO_REGEX_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
namespace tarvo {
struct RangeMgr;
struct nfa_t;
struct dfa_t;
namespace libtarvo {
struct rldfa_t;
} /* namespace libtarvo */
} /* namespace tarvo */
#define TARVO_PTR_(cxx_type) cxx_type *
extern "C" {
#else
#define TARVO_PTR_(cxx_type) void *
#endif

/* Algorithm and policy bits of regcomp's cflags; bits 0x1 to 0x20 are unused. */
#define REG_NFA        0x40     /* match by NFA simulation instead of a DFA */
#define REG_LEFTMOST   0x80     /* leftmost-greedy instead of POSIX */
#define REG_TRIE       0x100    /* with REG_NFA: tag history kept as a trie */
#define REG_GTOP       0x200    /* POSIX NFA: GTOP closure order instead of GOR1 */
#define REG_NAIVEPREC  0x400    /* POSIX NFA: pairwise precedence table */
#define REG_BACKWARD   0x800    /* with REG_NFA: backward POSIX matcher */
#define REG_KUKLEWICZ  0x1000   /* with REG_NFA: Kuklewicz history comparison */
#define REG_STADFA     0x2000   /* staDFA determinization and matcher */
#define REG_REGLESS    0x4000   /* registerless DFA */
#define REG_SUBHIST    0x8000   /* record will be queried with regparse */
#define REG_TSTRING    0x10000  /* record will be queried with regtstring */

/* REG_BACKWARD finds the longest match exactly, but its submatches are not
 * always the POSIX ones: when two paths meet, it compares only the leftmost
 * occurrence of each closing tag on the rest of the path, so two parses whose
 * groups first end at the same offsets tie, and the one the closure reaches
 * first is kept.  Such ties arise when a group iterates (for example an
 * extra empty iteration of a counted group); under the default GOR1 closure
 * order '(a*|a){1,2}' on "a" gives group 1 at (1,1) instead of (0,1), and
 * '(.|.(a+))+a' on "aa*aa" gives (3,4),(?,?) instead of (2,4),(3,4); the
 * GTOP order avoids these two but not every such tie.  Use another POSIX
 * algorithm where exact submatches of iterated groups matter. */

/* regexec's result when the subject has no match at offset 0. */
#define REG_NOMATCH    0x7FFFFFFF

typedef int64_t regoff_t;

/* Submatch offsets in bytes from the start of the subject; a group that did
 * not take part in the match has both offsets -1. */
typedef struct {
    regoff_t rm_so; /* start */
    regoff_t rm_eo; /* one past the end */
} regmatch_t;

/* Every position one submatch slot took during a match, in match order. */
typedef struct {
    size_t size;
    regmatch_t *offs;
} subhistory_t;

/* The subject interleaved with tag markers: a unit below 0x8000 is a byte of
 * the subject, a unit with bit 15 set is tag (unit - 0x8000); slot g opens
 * with tag 2g+1 and closes with tag 2g+2. */
typedef struct {
    uint64_t capacity; /* library-private */
    size_t length;
    const uint16_t *string;
} tstring_t;

/* A compiled expression.  The caller provides the storage; regcomp fills it
 * and the record owns everything it allocated until regfree. */
typedef struct {
    size_t re_nsub;                            /* capturing groups + 1 */
    TARVO_PTR_(tarvo::RangeMgr) rmgr;          /* ranges of character sets */
    TARVO_PTR_(tarvo::nfa_t) nfa;              /* primary NFA, always set */
    TARVO_PTR_(tarvo::dfa_t) dfa;              /* null under REG_NFA */
    TARVO_PTR_(tarvo::libtarvo::rldfa_t) rldfa; /* null unless REG_REGLESS */
    void *simctx;                              /* simulation context, REG_NFA only */
    regmatch_t *pmatch;                        /* scratch, re_nsub entries */
    int64_t *regs;                             /* DFA tag registers */
    size_t *char2class;                        /* byte -> symbol class, DFA only */
    int flags;                                 /* cflags given to regcomp */
} regex_t;

int regcomp(regex_t *preg, const char *pattern, int cflags);
int regexec(const regex_t *preg, const char *string, size_t nmatch,
            regmatch_t pmatch[], int eflags);
void regfree(regex_t *preg);
subhistory_t *regparse(const regex_t *preg, const char *string, size_t nmatch);
const tstring_t *regtstring(const regex_t *preg, const char *string);
void regfreesub(subhistory_t *history);

#ifdef __cplusplus
} /* extern "C" */
#endif

#undef TARVO_PTR_

#endif /* TARVO_REGEX_H */
