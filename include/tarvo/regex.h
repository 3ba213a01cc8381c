/* libtarvo: POSIX-style regular expressions with exact submatch extraction.
 *
 * Plain C interface: the compiled-expression record, the submatch records,
 * the flag bits and the six entry points.  Matching is anchored at offset 0
 * and reports the longest match (POSIX) or the leftmost-greedy match
 * (REG_LEFTMOST) that starts there.  regcomp does not return compile
 * errors: it prints them on standard error and ends the process with status
 * 1.  regcompmsg compiles in the same way but returns the error and its
 * message to the caller instead.
 *
 * DFA construction runs within a budget (at most 20000 DFA states, 256 MiB
 * of construction data and, for register DFAs, 2097152 expanded negative
 * tags); a pattern beyond it is a compile error ("regular expression is too
 * large: ...", REG_ESIZE from regcompmsg).  REG_NFA builds no DFA and has
 * no such blow-up.
 *
 * Threads: the library keeps no global mutable state and takes no locks.
 * regcomp and regcompmsg may run on several threads at once, and regexec,
 * regparse and regtstring may run concurrently on different records.  A
 * compiled record keeps the scratch state of a match (simulation context,
 * registers) inside itself, so one record serves one match at a time: two
 * threads that match with the same record must take turns (or each compile
 * its own copy).  regfree of a record must not overlap any other use of it.
 * regtstring's result lives in a buffer of the calling thread until that
 * thread's next regtstring call.
 */
#ifndef TARVO_REGEX_H
#define TARVO_REGEX_H

#include <stddef.h>
#include <stdint.h>

/* The entry points are exported under prefixed names, so that one process can
 * hold libtarvo next to the C library's POSIX functions of the same names:
 * code that includes this header calls libtarvo, other code keeps the C
 * library.  Code written against the plain names compiles unchanged. */
#define regcomp    tarvo_regcomp
#define regexec    tarvo_regexec
#define regfree    tarvo_regfree
#define regparse   tarvo_regparse
#define regtstring tarvo_regtstring
#define regfreesub tarvo_regfreesub
#define regcompmsg tarvo_regcompmsg

/* The library is built with hidden visibility; only the entry points are
 * exported. */
#if defined(__GNUC__)
#define TARVO_EXPORT_ __attribute__((visibility("default")))
#else
#define TARVO_EXPORT_
#endif

#ifdef __cplusplus
namespace tarvo {
struct RangeMgr;
struct nfa_t;
struct dfa_t;
namespace libtarvo {
struct rldfa_t;
struct histories_t;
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

/* regcompmsg's results for a pattern that does not compile. */
#define REG_BADPAT     2   /* lexical, syntax or flag error */
#define REG_ESPACE     12  /* out of memory */
#define REG_ESIZE      15  /* a size limit: the parser's stack, the NFA's
                              state count or the DFA's compile budget */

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
 * and the record owns everything it allocated until regfree.
 *
 * regparse and regtstring answer for every record, whatever its matcher,
 * from a registerless DFA of the expression (a REG_REGLESS record's own;
 * otherwise one built lazily, a state at a time as the queries reach it, so
 * a query costs time linear in the subject even where the whole DFA would
 * be huge).  With REG_SUBHIST or REG_TSTRING the record owns, in `hist`,
 * that lazy automaton with its byte classes and the working memory of the
 * queries: repeated queries then build and allocate nothing but their
 * results (the automaton is started anew once it holds 4096 states).
 * Without those flags each query builds its own (correct, but slower).  A
 * REG_BACKWARD record also owns in `hist` the expression's tagged NFA read
 * forwards, since its own NFA reads it backwards.  `hist` is left unset on
 * the other records; regfree decides from the flags.
 *
 * A query is bounded like a compile: its automaton obeys the DFA compile
 * budget (20000 states, 256 MiB).  A query that would pass it (a long subject
 * over an expression whose DFA is huge, which only REG_NFA records compile)
 * or that runs out of memory returns null with errno set to ENOMEM; a query
 * without a match returns null and leaves errno alone.  The record stays
 * usable either way. */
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
    TARVO_PTR_(tarvo::libtarvo::histories_t) hist; /* regparse/regtstring, see above */
} regex_t;

TARVO_EXPORT_ int regcomp(regex_t *preg, const char *pattern, int cflags);

/* Compiles exactly like regcomp and returns 0 on success (errbuf then holds
 * the empty string).  On a compile
 * error it returns REG_BADPAT, REG_ESIZE or REG_ESPACE instead of ending the
 * process, and copies into errbuf the exact bytes regcomp would have printed
 * on standard error, truncated to errbuf_size - 1 bytes and NUL-terminated
 * (errbuf may be NULL when errbuf_size is 0).  It never prints and leaks
 * nothing.  After a failure the record is zeroed and holds nothing: it must
 * not be passed to regexec, regparse or regtstring; regfree on it is allowed
 * and does nothing. */
TARVO_EXPORT_ int regcompmsg(regex_t *preg, const char *pattern, int cflags,
                             char *errbuf, size_t errbuf_size);
TARVO_EXPORT_ int regexec(const regex_t *preg, const char *string, size_t nmatch,
                          regmatch_t pmatch[], int eflags);
TARVO_EXPORT_ void regfree(regex_t *preg);
TARVO_EXPORT_ subhistory_t *regparse(const regex_t *preg, const char *string, size_t nmatch);
TARVO_EXPORT_ const tstring_t *regtstring(const regex_t *preg, const char *string);
TARVO_EXPORT_ void regfreesub(subhistory_t *history);

#ifdef __cplusplus
} /* extern "C" */
#endif

#undef TARVO_PTR_
#undef TARVO_EXPORT_

#endif /* TARVO_REGEX_H */
