#include "src/parse/ast.h"

#include <assert.h>
#include <memory>

namespace tarvo {

thread_local free_list<AST*> AST::flist;

AST::AST(const loc_t &l, type_t t, free_list<AST*> &list)
    : type(t), tagged(t == TAG || t == CAP), loc(l) {
    // The payload is filled by the constructor function; start from a
    // defined state so that the destructor never sees garbage.
    ref.ast = nullptr;
    ref.name = nullptr;
    list.insert(this);
}

void *AST::operator new(size_t size, free_list<AST*> &list) {
    assert(size == sizeof(AST));
    (void) size;
    return list.take_block();
}

void AST::operator delete(void *p, free_list<AST*> &list) noexcept {
    if (p) list.give_block(p);
}

void AST::operator delete(void *p) noexcept {
    if (p) flist.give_block(p);
}

// A node of the given kind on the calling thread's list.
static AST *make(const loc_t &loc, AST::type_t type) {
    free_list<AST*> &list = AST::flist;
    return new (list) AST(loc, type, list);
}

AST::~AST() {
    switch (type) {
    case STR: if (!str.shared) delete str.chars; break;
    case CLS: delete cls.ranges; break;
    case TAG: delete tag.name; break;
    case REF: delete ref.name; break;
    default: break;
    }
}

const AST *ast_nil(const loc_t &loc) {
    return make(loc, AST::NIL);
}

// The constructors that take ownership hold the payload until the node
// exists, so a failed allocation of the node releases it.

const AST *ast_str(const loc_t &loc, std::vector<ASTChar> *chars, bool icase) {
    std::unique_ptr<std::vector<ASTChar>> owned(chars);
    AST *a = make(loc, AST::STR);
    a->str.chars = owned.release();
    a->str.icase = icase;
    a->str.shared = false;
    return a;
}

namespace {

// The one-character strings of the 256 byte values, made once for the
// process (the first call initialises them, safely for any thread) and
// never changed, so threads read them without a lock. A thread-local table
// would cost a lookup of the thread's storage for every literal.
struct byte_strings_t {
    std::vector<ASTChar> chars[256];
    byte_strings_t() {
        for (uint32_t b = 0; b < 256; ++b) chars[b].assign(1, ASTChar{b, NOWHERE});
    }
};

} // namespace

const AST *ast_byte(uint8_t byte) {
    static const byte_strings_t strings;
    AST *a = make(NOWHERE, AST::STR);
    a->str.chars = &strings.chars[byte];
    a->str.icase = false;
    a->str.shared = true;
    return a;
}

const AST *ast_cls(const loc_t &loc, std::vector<ASTRange> *ranges, bool negated) {
    std::unique_ptr<std::vector<ASTRange>> owned(ranges);
    AST *a = make(loc, AST::CLS);
    a->cls.ranges = owned.release();
    a->cls.negated = negated;
    return a;
}

const AST *ast_dot(const loc_t &loc) {
    return make(loc, AST::DOT);
}

const AST *ast_default(const loc_t &loc) {
    return make(loc, AST::DEFAULT);
}

const AST *ast_alt(const AST *ast1, const AST *ast2) {
    if (!ast1) return ast2;
    if (!ast2) return ast1;
    AST *a = make(ast1->loc, AST::ALT);
    a->alt.ast1 = ast1;
    a->alt.ast2 = ast2;
    a->tagged = ast1->tagged || ast2->tagged;
    return a;
}

const AST *ast_cat(const AST *ast1, const AST *ast2) {
    if (!ast1) return ast2;
    if (!ast2) return ast1;
    AST *a = make(ast1->loc, AST::CAT);
    a->cat.ast1 = ast1;
    a->cat.ast2 = ast2;
    a->tagged = ast1->tagged || ast2->tagged;
    return a;
}

const AST *ast_iter(const AST *ast, uint32_t min, uint32_t max) {
    AST *a = make(ast->loc, AST::ITER);
    a->iter.ast = ast;
    a->iter.min = min;
    a->iter.max = max;
    a->tagged = ast->tagged;
    return a;
}

const AST *ast_diff(const AST *ast1, const AST *ast2) {
    AST *a = make(ast1->loc, AST::DIFF);
    a->diff.ast1 = ast1;
    a->diff.ast2 = ast2;
    return a;
}

const AST *ast_tag(const loc_t &loc, const std::string *name, bool history) {
    std::unique_ptr<const std::string> owned(name);
    AST *a = make(loc, AST::TAG);
    a->tag.name = owned.release();
    a->tag.history = history;
    return a;
}

const AST *ast_cap(const AST *ast) {
    AST *a = make(ast->loc, AST::CAP);
    a->cap = ast;
    return a;
}

const AST *ast_ref(const AST *ast, const std::string &name) {
    AST *a = make(ast->loc, AST::REF);
    a->ref.ast = ast;
    a->ref.name = new std::string(name);
    a->tagged = ast->tagged;
    return a;
}

bool ast_need_wrap(const AST *ast) {
    switch (ast->type) {
    case AST::ALT:
    case AST::CAT:
    case AST::DIFF:
    case AST::REF:
        return true;
    default:
        return false;
    }
}

} // namespace tarvo
