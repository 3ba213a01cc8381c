// Lowering of syntax trees into the intermediate form.
//
// Each rule's tree becomes an RE over code units: characters, classes and
// dots become code-point sets (validated by the encoding) and are expanded
// into code units; capturing groups become pairs of tags. Under POSIX
// semantics the lowering adds what POSIX disambiguation needs: a fictive tag
// pair around every operand (other than a group) of an alternative or
// concatenation that contains tags, and the tags of a repeated group inside
// the repetition, marked `orbit` when it may repeat more than once.
//
// Heights: a node's children are lowered one level deeper, except under a
// group or a reference, which add no level. The opening tag of a pair is one
// level above its closing tag.
//
// The walk is iterative, with an explicit stack of frames, because the depth
// of a tree is the pattern's to choose. Tags are created in the order of a
// depth-first, left-to-right walk, which makes the lowering deterministic and
// gives every subexpression a contiguous range of tag indices.
//
// Every error is located, printed through Msg::error and ends the process
// with exit status 1.

#include "src/re/re.h"

#include <assert.h>
#include <stdlib.h>
#include <set>
#include <string>
#include <vector>

#include "src/encoding/ebcdic_range.h"
#include "src/encoding/enc.h"
#include "src/encoding/range.h"
#include "src/encoding/utf16_range.h"
#include "src/encoding/utf8_range.h"
#include "src/msg/msg.h"
#include "src/options/opt.h"
#include "src/util/small_stack.h"

namespace tarvo {

namespace {

// Largest tag index an RE node can hold (31 bits).
[[maybe_unused]] constexpr size_t MAX_TAGS = size_t(1) << 31;

[[noreturn]] void fail() { fail_compile(); }

// State of the lowering of one compilation.
struct lower_t {
    RESpec &respec;
    const opt_t *opts;
    RangeMgr &rm;

    explicit lower_t(RESpec &respec)
        : respec(respec), opts(respec.opts), rm(respec.rangemgr) {}

    size_t new_tag(const Tag &tag)
    {
        assert(respec.tags.size() < MAX_TAGS);
        respec.tags.push_back(tag);
        return respec.tags.size() - 1;
    }
};

// Case-insensitive flag of a string node.
bool string_icase(const opt_t *opts, const AST *ast)
{
    return opts->bCaseInsensitive || (ast->str.icase != opts->bCaseInverted);
}

// One character as a set: the character itself, or both cases of an ASCII
// letter when folding.
Range *char_to_range(lower_t &ctx, const ASTChar &chr, bool icase)
{
    uint32_t c = chr.chr;
    if (!ctx.opts->encoding.validateChar(c)) {
        ctx.respec.msg.error(chr.loc, "bad code point: '0x%X'", chr.chr);
        fail();
    }
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!icase || !letter) return ctx.rm.sym(c);
    return ctx.rm.add(ctx.rm.sym(c | 0x20u), ctx.rm.sym(c & ~0x20u));
}

// A bracket expression as a set. Classes are never case-folded.
Range *cls_to_range(lower_t &ctx, const AST *ast)
{
    Range *r = nullptr;
    for (const ASTRange &ar : *ast->cls.ranges) {
        Range *s = ctx.opts->encoding.validateRange(ctx.rm, ar.lower, ar.upper);
        if (!s) {
            ctx.respec.msg.error(ar.loc, "bad code point range: '0x%X - 0x%X'",
                ar.lower, ar.upper);
            fail();
        }
        r = ctx.rm.add(r, s);
    }
    if (ast->cls.negated) {
        r = ctx.rm.sub(ctx.opts->encoding.fullRange(ctx.rm), r);
    }
    return r;
}

// Any code point but newline.
Range *dot_to_range(lower_t &ctx, const AST *ast)
{
    uint32_t c = '\n';
    if (!ctx.opts->encoding.validateChar(c)) {
        ctx.respec.msg.error(ast->loc, "bad code point: '0x%X'", c);
        fail();
    }
    return ctx.rm.sub(ctx.opts->encoding.fullRange(ctx.rm), ctx.rm.sym('\n'));
}

// Difference of two sets. An empty subtrahend leaves the minuend whole.
Range *diff_ranges(lower_t &ctx, Range *l, Range *r)
{
    if (!l) return nullptr;
    if (!r) return l;
    return ctx.rm.sub(l, r);
}

[[noreturn]] void implicit_grouping(lower_t &ctx, const AST *ref)
{
    ctx.respec.msg.error(ref->loc, "implicit grouping is forbidden with "
        "'--posix-captures' option, please wrap '%s' in capturing parenthesis",
        ref->ref.name->c_str());
    fail();
}

[[noreturn]] void not_a_set(lower_t &ctx, const AST *ast)
{
    ctx.respec.msg.error(ast->loc, "can only difference char sets");
    fail();
}

// An operand of a set difference as a set. Only single characters, classes,
// dots, their alternatives and differences (possibly in a group or behind a
// reference) are sets. Post-order walk with an explicit stack; errors are
// found in left-to-right order.
Range *ast_to_range(lower_t &ctx, const AST *root)
{
    struct entry_t { const AST *ast; bool expanded; };
    std::vector<entry_t> stack;
    std::vector<Range*> values;
    stack.push_back({root, false});

    while (!stack.empty()) {
        const entry_t e = stack.back();
        stack.pop_back();
        const AST *a = e.ast;
        if (e.expanded) {
            Range *r = values.back(); values.pop_back();
            Range *l = values.back(); values.pop_back();
            values.push_back(a->type == AST::ALT
                ? ctx.rm.add(l, r) : diff_ranges(ctx, l, r));
            continue;
        }
        switch (a->type) {
            case AST::STR:
                if (a->str.chars->size() != 1) not_a_set(ctx, a);
                values.push_back(char_to_range(ctx, (*a->str.chars)[0],
                    string_icase(ctx.opts, a)));
                break;
            case AST::CLS:
                values.push_back(cls_to_range(ctx, a));
                break;
            case AST::DOT:
                values.push_back(dot_to_range(ctx, a));
                break;
            case AST::ALT:
                stack.push_back({a, true});
                stack.push_back({a->alt.ast2, false});
                stack.push_back({a->alt.ast1, false});
                break;
            case AST::DIFF:
                stack.push_back({a, true});
                stack.push_back({a->diff.ast2, false});
                stack.push_back({a->diff.ast1, false});
                break;
            case AST::CAP:
                if (ctx.opts->posix_syntax) not_a_set(ctx, a);
                stack.push_back({a->cap, false});
                break;
            case AST::REF:
                if (ctx.opts->posix_syntax) implicit_grouping(ctx, a);
                stack.push_back({a->ref.ast, false});
                break;
            default:
                not_a_set(ctx, a);
        }
    }
    assert(values.size() == 1);
    return values.back();
}

// Opening and closing tags of a capturing group, and the subexpression whose
// lowering they enclose. Directly nested groups around the same
// subexpression share the pair, which stands for all their slots.
struct captags_t {
    RE *open;
    RE *close;
    const AST *content;
};

captags_t add_capture_tags(lower_t &ctx, const AST *cap, size_t &ncap,
    int32_t height, bool orbit)
{
    const size_t k = ncap;
    const AST *a = cap->cap;
    for (; a->type == AST::CAP; a = a->cap) ++ncap;
    if (a->type == AST::REF) a = a->ref.ast;

    captags_t t;
    t.open = re_tag(ctx.respec, ctx.new_tag(Tag(2 * k, 2 * ncap, orbit, height + 1)), false);
    t.close = re_tag(ctx.respec, ctx.new_tag(Tag(2 * k + 1, 2 * ncap + 1, orbit, height)), false);
    t.content = a;
    ++ncap;
    return t;
}

// A pending lowering: the node, its height, how far it has got, and what it
// keeps between its children (tags made before a child, the first operand).
struct frame_t {
    const AST *ast;
    int32_t height;
    uint32_t state;
    bool wrap;      // ALT, CAT: operands get fictive tag pairs
    RE *open;       // tag before the pending child
    RE *close;      // tag after the pending child
    RE *first;      // ALT, CAT: the lowered first operand
};

RE *lower_leaf(lower_t &ctx, const AST *a, int32_t h2)
{
    RESpec &respec = ctx.respec;
    const opt_t *opts = ctx.opts;
    switch (a->type) {
        case AST::NIL:
            return re_nil(respec);
        case AST::STR: {
            const bool icase = string_icase(opts, a);
            RE *x = nullptr;
            for (const ASTChar &c : *a->str.chars) {
                x = re_join(respec, x, re_class(respec, a->loc, char_to_range(ctx, c, icase)));
            }
            return x ? x : re_nil(respec);
        }
        case AST::CLS:
            return re_class(respec, a->loc, cls_to_range(ctx, a));
        case AST::DOT:
            return re_class(respec, a->loc, dot_to_range(ctx, a));
        case AST::DEFAULT: {
            const uint32_t n = code_units(opts);
            return re_sym(respec, n > 0 ? ctx.rm.ran(0, n) : nullptr);
        }
        case AST::DIFF: {
            Range *l = ast_to_range(ctx, a->diff.ast1);
            Range *r = ast_to_range(ctx, a->diff.ast2);
            return re_class(respec, a->loc, diff_ranges(ctx, l, r));
        }
        case AST::TAG:
            if (a->tag.name && !opts->tags) {
                respec.msg.error(a->loc, "tags are only allowed with '-T, --tags' option");
                fail();
            }
            if (opts->posix_syntax) {
                respec.msg.error(a->loc, "simple tags are not allowed with "
                    "'--posix-captures' option");
                fail();
            }
            return re_tag(respec, ctx.new_tag(Tag(a->tag.name, a->tag.history, h2)), false);
        default:
            return nullptr;
    }
}

// Lowers one rule's tree; ncap counts the rule's capturing groups.
RE *ast_to_re(lower_t &ctx, const AST *root, size_t &ncap, int32_t height)
{
    RESpec &respec = ctx.respec;
    const opt_t *opts = ctx.opts;
    small_stack_t<frame_t, 64> stack;  // a usual pattern nests less deep
    RE *ret = nullptr;  // result of the frame popped last

    // A leaf is lowered where its frame would be pushed: that frame would be
    // the very next one taken, so tags, ranges and messages come in the
    // same order. Its result is `ret`, as if its frame had been popped.
    auto push = [&stack, &ctx, &ret](const AST *a, int32_t h) {
        switch (a->type) {
        case AST::CAP:
        case AST::REF:
        case AST::ALT:
        case AST::CAT:
        case AST::ITER:
            stack.push_back({a, h, 0, false, nullptr, nullptr, nullptr});
            break;
        default:
            ret = lower_leaf(ctx, a, h + 1);
            break;
        }
    };
    // A fictive pair around the operand about to be lowered.
    auto fictive_pair = [&ctx, &respec](frame_t &f, int32_t h2) {
        f.open = re_tag(respec, ctx.new_tag(Tag(Tag::FICTIVE, Tag::FICTIVE, false, h2 + 1)), false);
        f.close = re_tag(respec, ctx.new_tag(Tag(Tag::FICTIVE, Tag::FICTIVE, false, h2)), false);
    };
    auto wrapped = [&respec](const frame_t &f, RE *x) {
        return re_join(respec, re_join(respec, f.open, x), f.close);
    };

    push(root, height);
    while (!stack.empty()) {
        frame_t &f = stack.back();
        const AST *a = f.ast;
        const bool group = a->type == AST::CAP || a->type == AST::REF;
        const int32_t h2 = group ? f.height : f.height + 1;

        switch (a->type) {
        case AST::CAP:
            if (!opts->posix_syntax) {
                // A plain group: its child in its place, at the same height.
                f.ast = a->cap;
                f.height = h2;
                continue;
            }
            if (f.state == 0) {
                captags_t t = add_capture_tags(ctx, a, ncap, h2, false);
                f.open = t.open;
                f.close = t.close;
                f.state = 1;
                push(t.content, h2);
                continue;
            }
            ret = re_join(respec, f.open, re_join(respec, ret, f.close));
            break;

        case AST::REF:
            if (opts->posix_syntax) implicit_grouping(ctx, a);
            f.ast = a->ref.ast;
            f.height = h2;
            continue;

        case AST::ALT:
        case AST::CAT: {
            const AST *op1 = a->type == AST::ALT ? a->alt.ast1 : a->cat.ast1;
            const AST *op2 = a->type == AST::ALT ? a->alt.ast2 : a->cat.ast2;
            if (f.state == 0) {
                f.wrap = opts->posix_semantics && a->tagged;
                f.state = 1;
                f.open = f.close = nullptr;
                if (f.wrap && op1->type != AST::CAP) fictive_pair(f, h2);
                push(op1, h2);
                continue;
            }
            if (f.state == 1) {
                f.first = f.open ? wrapped(f, ret) : ret;
                f.state = 2;
                f.open = f.close = nullptr;
                if (f.wrap && op2->type != AST::CAP) fictive_pair(f, h2);
                push(op2, h2);
                continue;
            }
            RE *x = f.first;
            RE *y = f.open ? wrapped(f, ret) : ret;
            if (a->type == AST::CAT) {
                ret = re_join(respec, x, y);
            } else if (!x) {
                ret = y;
            } else if (!y) {
                ret = x;
            } else if (x->type == RE::SYM && y->type == RE::SYM) {
                ret = re_sym(respec, ctx.rm.add(x->sym, y->sym));
            } else {
                ret = re_alt(respec, x, y);
            }
            break;
        }

        case AST::ITER: {
            const uint32_t m = a->iter.min, n = a->iter.max;
            const uint32_t M = m > n ? m : n;
            if (f.state == 0) {
                const AST *content = a->iter.ast;
                f.open = f.close = nullptr;
                if (opts->posix_semantics && content->type == AST::CAP) {
                    captags_t t = add_capture_tags(ctx, content, ncap, h2, M > 1);
                    f.open = t.open;
                    f.close = t.close;
                    content = t.content;
                }
                f.state = 1;
                push(content, h2);
                continue;
            }
            RE *b = ret;
            RE *x;
            if (M == 0) {
                // The body is dropped, and so are the group's own tags: a
                // group repeated zero times never takes part in a match.
                // insert_default_tags marks every dropped tag absent, so the
                // group reports -1 under both policies.
                x = nullptr;
            } else if (M == 1) {
                x = re_join(respec, f.open, re_join(respec, b, f.close));
            } else {
                RE *body = re_join(respec, re_join(respec, f.open, b), f.close);
                x = re_iter(respec, body, m == 0 ? 1 : m, M);
            }
            if (m == 0) x = x ? re_alt(respec, x, re_nil(respec)) : re_nil(respec);
            ret = x;
            break;
        }

        default:
            ret = lower_leaf(ctx, a, h2);
            break;
        }
        stack.pop_back();
    }
    return ret;
}

} // namespace

RE *re_class(RESpec &respec, const loc_t &loc, const Range *r)
{
    if (!r) {
        switch (respec.opts->empty_class_policy) {
            case EMPTY_CLASS_MATCH_EMPTY:
                respec.msg.warn.empty_class(loc);
                return re_nil(respec);
            case EMPTY_CLASS_MATCH_NONE:
                // The empty set of code units, whatever the encoding: the
                // class matches nothing.
                respec.msg.warn.empty_class(loc);
                return re_sym(respec, nullptr);
            case EMPTY_CLASS_ERROR:
                respec.msg.error(loc, "empty character class");
                fail();
        }
    }
    switch (respec.opts->encoding.type) {
        case Enc::EBCDIC: return EBCDICRange(respec, r);
        case Enc::UTF16: return UTF16Range(respec, r);
        case Enc::UTF8: return UTF8Range(respec, r);
        default: return re_sym(respec, r);
    }
}

RESpec::RESpec(const std::vector<ASTRule> &ast, const opt_t *opts, Msg &msg,
    RangeMgr &rangemgr)
    : allocator()
    , rangemgr(rangemgr)
    , res()
    , charset(*new std::vector<uint32_t>)
    , tags(*new std::vector<Tag>)
    , rules(*new std::vector<Rule>(ast.size()))
    , opts(opts)
    , msg(msg)
{
    // The three tables go to the NFA only once the lowering succeeds; an
    // error that ends the compile by throwing releases them here.
    try {
        // Room for the tags of a usual pattern with groups, so that the
        // table does not grow one doubling at a time from a single tag.
        for (const ASTRule &r : ast) {
            if (r.ast->tagged) {
                tags.reserve(64);
                break;
            }
        }
        res.reserve(ast.size());
        lower_t ctx(*this);
        for (size_t i = 0; i < ast.size(); ++i) {
            const size_t ltag = tags.size();
            size_t ncap = 0;
            res.push_back(ast_to_re(ctx, ast[i].ast, ncap, 0));

            Rule &rule = rules[i];
            rule.semact = ast[i].semact;
            rule.ltag = ltag;
            rule.htag = tags.size();
            rule.ncap = ncap;
            rule.ttag = rule.htag;
            for (size_t t = rule.ltag; t < rule.htag; ++t) {
                if (trailing(tags[t])) {
                    rule.ttag = t;
                    break;
                }
            }

            std::set<std::string> names;
            for (size_t t = rule.ltag; t < rule.htag; ++t) {
                const std::string *name = tags[t].name;
                if (name && !names.insert(*name).second) {
                    msg.error(rule.semact->loc,
                        "tag '%s' is used multiple times in the same rule", name->c_str());
                    fail();
                }
            }
        }
    } catch (...) {
        delete &charset;
        delete &tags;
        delete &rules;
        throw;
    }
}

} // namespace tarvo
