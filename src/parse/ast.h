#ifndef TARVO_SRC_PARSE_AST_H
#define TARVO_SRC_PARSE_AST_H

#include <stdint.h>
#include <string>
#include <vector>

#include "src/msg/location.h"
#include "src/util/free_list.h"

namespace tarvo {

struct SemAct;

// One character of a string node: a code point and where it was written.
struct ASTChar {
    uint32_t chr;
    loc_t loc;
};

// One member of a character class: the code points [lower, upper], both
// bounds inclusive.
struct ASTRange {
    uint32_t lower;
    uint32_t upper;
    loc_t loc;
};

// A node of the regular-expression syntax tree.
//
// All kinds share one record; `type` selects the member of the payload union
// that is valid. The tree type serves a richer front end than the POSIX
// parser of this library, which only produces NIL, STR, CLS, DOT, ALT, CAT,
// ITER and CAP.
//
// Ownership: every node is registered on `AST::flist` of the thread that
// makes it and is deleted only by clearing that list. A node owns the
// character vector of STR, the range vector of CLS, the name of TAG and the
// name copy of REF (a one-byte string of ast_byte shares its character
// vector instead); it never owns its subtrees, so a subtree may be shared
// and is never deleted through its parent.
struct AST {
    // Upper bound of an unbounded repetition ('a*', 'a+', 'a{n,}').
    static constexpr uint32_t MANY = 0xFFFFFFFFu;

    // Every node made on this thread and not yet deleted. Each thread has
    // its own list, so compilations on different threads never share one.
    static thread_local free_list<AST*> flist;

    enum type_t : uint32_t {
        NIL = 0,      // the empty string
        STR = 1,      // a string of characters
        CLS = 2,      // a character class
        DOT = 3,      // any character except newline
        DEFAULT = 4,  // any code unit
        ALT = 5,      // alternative
        CAT = 6,      // concatenation
        ITER = 7,     // counted repetition
        DIFF = 8,     // difference of two character sets
        TAG = 9,      // a named or anonymous tag
        CAP = 10,     // a capturing group
        REF = 11      // a reference to a named definition
    } type;
    // True if the lowering of this node makes tags: TAG and CAP nodes make
    // them, ALT and CAT if an operand does, ITER and REF if their child
    // does; DIFF and the leaves never do. Set by the constructor functions
    // from the children, which always exist first, so it costs no walk.
    bool tagged;

    union {
        struct {
            const std::vector<ASTChar> *chars;  // owned unless shared
            bool icase;                         // case-insensitive string
            bool shared;                        // chars is a one-byte vector
                                                // of ast_byte, owned by none
        } str;
        struct {
            const std::vector<ASTRange> *ranges;  // owned, in source order
            bool negated;
        } cls;
        struct {
            const AST *ast1;
            const AST *ast2;
        } alt;
        struct {
            const AST *ast1;
            const AST *ast2;
        } cat;
        struct {
            const AST *ast;
            uint32_t min;
            uint32_t max;  // AST::MANY for no upper bound
        } iter;
        struct {
            const AST *ast1;  // minuend
            const AST *ast2;  // subtrahend
        } diff;
        struct {
            const std::string *name;  // owned, null for an anonymous tag
            bool history;             // the tag records its whole history
        } tag;
        const AST *cap;
        struct {
            const AST *ast;
            const std::string *name;  // owned copy of the definition's name
        } ref;
    };

    const loc_t loc;

    // Nodes are made on `list`, the calling thread's AST::flist, which the
    // constructor functions look up once per node: storage comes from its
    // kept blocks (see free_list::take_block) and the node registers there.
    AST(const loc_t &loc, type_t type, free_list<AST*> &list);
    // Runs when the list is cleared, which gives the storage back itself
    // (`pooled`); the node has nothing to unregister then.
    ~AST();
    static constexpr bool pooled = true;
    static void *operator new(size_t size, free_list<AST*> &list);
    static void operator delete(void *p, free_list<AST*> &list) noexcept;
    static void operator delete(void *p) noexcept;
    AST(const AST &) = delete;
    AST &operator=(const AST &) = delete;
};

// Constructors. Each returns a new node registered on AST::flist. Composite
// nodes take the location of their first operand.
const AST *ast_nil(const loc_t &loc);
// Takes ownership of `chars`.
const AST *ast_str(const loc_t &loc, std::vector<ASTChar> *chars, bool icase);
// The case-sensitive string of one byte at NOWHERE, as ast_str would make it,
// whose character vector is the process's immutable one for that byte (the
// 256 of them are made on the first call), so that a literal costs no
// allocation of its own.
const AST *ast_byte(uint8_t byte);
// Takes ownership of `ranges`.
const AST *ast_cls(const loc_t &loc, std::vector<ASTRange> *ranges, bool negated);
const AST *ast_dot(const loc_t &loc);
const AST *ast_default(const loc_t &loc);
// Null operands are absent: with one of them null, the other is returned and
// no node is made.
const AST *ast_alt(const AST *ast1, const AST *ast2);
const AST *ast_cat(const AST *ast1, const AST *ast2);
const AST *ast_iter(const AST *ast, uint32_t min, uint32_t max);
const AST *ast_diff(const AST *ast1, const AST *ast2);
// Takes ownership of `name`, which may be null.
const AST *ast_tag(const loc_t &loc, const std::string *name, bool history);
const AST *ast_cap(const AST *ast);
// Keeps its own copy of `name`.
const AST *ast_ref(const AST *ast, const std::string &name);

// True if the node would need parentheses when printed as an operand of a
// larger expression: ALT, CAT, DIFF and REF.
bool ast_need_wrap(const AST *ast);

// A rule: a syntax tree and its semantic action.
struct ASTRule {
    const AST *ast;
    const SemAct *semact;

    ASTRule(const AST *ast, const SemAct *semact): ast(ast), semact(semact) {}
};

} // namespace tarvo

#endif // TARVO_SRC_PARSE_AST_H
