// tarvo-match: try a pattern on subjects, compare the algorithms, and look at
// the automata the compiler builds.
//
//   tarvo-match [OPTIONS] PATTERN [SUBJECT...]
//
// Subjects come from the arguments or, when there are none, one per line
// from standard input. For each subject the tool prints whether the pattern
// matches at offset 0 and, if so, every group's offsets and text. The first
// line of a subject's report is the subject, quoted and escaped, then ": "
// and either "no match" or the submatches as "(start,end)" per group
// separated by ",", with "(?,?)" for a group that did not take part (with
// --history every pair the group took). Bytes outside printable ASCII are
// shown as \xHH.
//
// Exit status: 0 when some subject matched, 1 when none did, 2 on a usage or
// pattern error, 3 when --all found algorithms that disagree.
//
// Every algorithm is one supported row of regcomp's flags; --all runs every
// row of the chosen policy on each subject and marks the results that differ
// from the one most rows give.

#include "tarvo/regex.h"

#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "cli/tarvo-match/automata.h"

namespace {

const char *const PROGRAM = "tarvo-match";

// Lines of standard input longer than this are refused: a subject is matched
// as one string, and a bound keeps a runaway input from taking memory
// without limit.
constexpr size_t MAX_LINE = size_t(1) << 24;

// Compile errors longer than this are shown cut: a message quotes parts of
// the pattern a few times, so this is far beyond any real message.
constexpr size_t MAX_MESSAGE = size_t(1) << 26;

enum exit_t { MATCH = 0, NO_MATCH = 1, USAGE = 2, DISAGREE = 3 };

struct algorithm_t {
    const char *name;
    int flags;
};

// Every supported flag row of the POSIX policy, the default first.
const algorithm_t POSIX_ALGORITHMS[] = {
    {"tdfa", 0},
    {"stadfa", REG_STADFA},
    {"regless", REG_REGLESS},
    {"nfa", REG_NFA},
    {"nfa-gtop", REG_NFA | REG_GTOP},
    {"nfa-naiveprec", REG_NFA | REG_NAIVEPREC},
    {"kuklewicz", REG_NFA | REG_KUKLEWICZ},
    {"kuklewicz-gtop", REG_NFA | REG_KUKLEWICZ | REG_GTOP},
    {"trie", REG_NFA | REG_TRIE},
    {"trie-gtop", REG_NFA | REG_TRIE | REG_GTOP},
    {"backward", REG_NFA | REG_BACKWARD},
    {"backward-gtop", REG_NFA | REG_BACKWARD | REG_GTOP},
};

// Every supported flag row of the leftmost-greedy policy, the default first.
const algorithm_t LEFTMOST_ALGORITHMS[] = {
    {"tdfa", REG_LEFTMOST},
    {"stadfa", REG_LEFTMOST | REG_STADFA},
    {"regless", REG_LEFTMOST | REG_REGLESS},
    {"nfa", REG_LEFTMOST | REG_NFA},
    {"trie", REG_LEFTMOST | REG_NFA | REG_TRIE},
};

struct policy_t {
    const algorithm_t *algorithms;
    size_t count;
};

policy_t policy(bool leftmost)
{
    if (leftmost) {
        return {LEFTMOST_ALGORITHMS, sizeof(LEFTMOST_ALGORITHMS) / sizeof(LEFTMOST_ALGORITHMS[0])};
    }
    return {POSIX_ALGORITHMS, sizeof(POSIX_ALGORITHMS) / sizeof(POSIX_ALGORITHMS[0])};
}

const char USAGE_TEXT[] =
    "Usage: tarvo-match [OPTIONS] PATTERN [SUBJECT...]\n"
    "Match PATTERN at offset 0 of each SUBJECT (or of each line of standard\n"
    "input) and print the submatches of every group.\n"
    "\n"
    "Options:\n"
    "  --leftmost          leftmost-greedy disambiguation instead of POSIX\n"
    "  --algorithm NAME    match with one algorithm (default tdfa)\n"
    "  --all               run every algorithm of the policy and compare them\n"
    "  --history           print every position each group took (regparse)\n"
    "  --tstring           print the subject with its tags (regtstring)\n"
    "  --explain           print the sizes of what the compiler built\n"
    "  --dot nfa|dfa       print the tagged NFA or the tagged DFA for Graphviz\n"
    "  --help              print this text\n"
    "\n"
    "POSIX algorithms: tdfa stadfa regless nfa nfa-gtop nfa-naiveprec kuklewicz\n"
    "  kuklewicz-gtop trie trie-gtop backward backward-gtop\n"
    "Leftmost algorithms: tdfa stadfa regless nfa trie\n"
    "\n"
    "Exit status: 0 if some subject matched, 1 if none did, 2 on a usage or\n"
    "pattern error, 3 if --all found algorithms that disagree.\n";

[[noreturn]] void usage_error(const std::string &what)
{
    fprintf(stderr, "%s: %s\nTry '%s --help'.\n", PROGRAM, what.c_str(), PROGRAM);
    exit(USAGE);
}

// The subject as a C string literal body: printable ASCII as itself, the
// quote and the backslash escaped, tab and newline as \t and \n, every other
// byte as \xHH.
std::string escape(const std::string &s)
{
    std::string r;
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            r += '\\';
            r += static_cast<char>(c);
        } else if (c == '\t') {
            r += "\\t";
        } else if (c == '\n') {
            r += "\\n";
        } else if (c >= 0x20 && c < 0x7F) {
            r += static_cast<char>(c);
        } else {
            char buf[8];
            snprintf(buf, sizeof(buf), "\\x%02X", c);
            r += buf;
        }
    }
    return r;
}

std::string quoted(const std::string &s) { return "\"" + escape(s) + "\""; }

std::string pair_text(regoff_t so, regoff_t eo)
{
    if (so == -1) return "(?,?)";
    return "(" + std::to_string(so) + "," + std::to_string(eo) + ")";
}

// Compiles `pattern` into `re`, or returns false with the library's error
// text in `err` (the bytes regcomp would print) and `re` holding nothing.
//
// The reporting compile entry point gives the message and leaves the record
// empty. A message that fills the buffer may have been cut, so the compile
// is repeated with a larger buffer, up to MAX_MESSAGE bytes.
bool compile(regex_t *re, const std::string &pattern, int flags, std::string &err)
{
    for (size_t size = pattern.size() + 4096;; size *= 4) {
        std::vector<char> buf(size, 0);
        if (regcompmsg(re, pattern.c_str(), flags, buf.data(), buf.size()) == 0) {
            err.clear();
            return true;
        }
        err = buf.data();
        if (err.size() + 1 < size || size >= MAX_MESSAGE) break;
    }
    if (err.empty()) err = std::string(PROGRAM) + ": the pattern does not compile\n";
    return false;
}

// The library's compile error text on standard error. The parser's message
// has no newline of its own; the tool ends it with one.
void print_error(const std::string &err)
{
    fputs(err.c_str(), stderr);
    if (!err.empty() && err.back() != '\n') fputc('\n', stderr);
}

// The result of one algorithm on one subject, in the summary form.
struct outcome_t {
    bool matched;
    std::vector<regmatch_t> groups;

    std::string summary() const
    {
        if (!matched) return "no match";
        std::string s;
        for (size_t i = 0; i < groups.size(); ++i) {
            if (i > 0) s += ",";
            s += pair_text(groups[i].rm_so, groups[i].rm_eo);
        }
        return s;
    }
};

outcome_t run(const regex_t &re, const std::string &subject)
{
    outcome_t o;
    o.groups.resize(re.re_nsub);
    o.matched = regexec(&re, subject.c_str(), re.re_nsub, o.groups.data(), 0) == 0;
    return o;
}

std::string group_text(const std::string &subject, regoff_t so, regoff_t eo)
{
    if (so == -1) return "(?,?) absent";
    return pair_text(so, eo) + " " + quoted(subject.substr(
        static_cast<size_t>(so), static_cast<size_t>(eo - so)));
}

struct config_t {
    bool leftmost = false;
    bool all = false;
    bool history = false;
    bool tstring = false;
    bool explain = false;
    std::string dot;
    const algorithm_t *algorithm = nullptr;
    std::string algorithm_name;
    std::string pattern;
    std::vector<std::string> subjects;
    bool from_stdin = false;
};

// The record for regparse and regtstring: the chosen algorithm if it keeps
// a DFA, otherwise the registerless DFA of the same policy.
int query_flags(const config_t &cfg, int extra)
{
    const int f = cfg.algorithm->flags;
    if (f & REG_NFA) return (f & REG_LEFTMOST) | REG_REGLESS | extra;
    return f | extra;
}

// One subject through the chosen algorithm.
bool report_one(const regex_t &re, const regex_t *hist,
                const regex_t *tstr, const std::string &subject)
{
    const outcome_t o = run(re, subject);
    if (!o.matched) {
        printf("%s: no match\n", quoted(subject).c_str());
        return false;
    }

    subhistory_t *h = hist ? regparse(hist, subject.c_str(), re.re_nsub) : nullptr;
    if (h != nullptr) {
        std::string s;
        for (size_t i = 0; i < re.re_nsub; ++i) {
            if (i > 0) s += ",";
            for (size_t j = 0; j < h[i].size; ++j) {
                s += pair_text(h[i].offs[j].rm_so, h[i].offs[j].rm_eo);
            }
        }
        printf("%s: %s\n", quoted(subject).c_str(), s.c_str());
        for (size_t i = 0; i < re.re_nsub; ++i) {
            printf("  $%zu =", i);
            for (size_t j = 0; j < h[i].size; ++j) {
                printf("%s %s", j > 0 ? "," : "",
                       group_text(subject, h[i].offs[j].rm_so, h[i].offs[j].rm_eo).c_str());
            }
            printf("\n");
        }
        regfreesub(h);
    } else {
        printf("%s: %s\n", quoted(subject).c_str(), o.summary().c_str());
        if (hist != nullptr) printf("  history: none (regparse found no match)\n");
        for (size_t i = 0; i < o.groups.size(); ++i) {
            printf("  $%zu = %s\n", i,
                   group_text(subject, o.groups[i].rm_so, o.groups[i].rm_eo).c_str());
        }
    }

    if (tstr != nullptr) {
        // Tag n is shown as <n>: the whole match opens with <1> and closes
        // with <2>, group g opens with <2g+1> and closes with <2g+2>.
        const tstring_t *t = regtstring(tstr, subject.c_str());
        if (t == nullptr) {
            printf("  tagged: none\n");
        } else {
            std::string s;
            for (size_t i = 0; i < t->length; ++i) {
                const uint16_t u = t->string[i];
                if (u & 0x8000) {
                    s += "<" + std::to_string(u - 0x8000) + ">";
                } else if (u == '<' || u == '>') {
                    char buf[8];
                    snprintf(buf, sizeof(buf), "\\x%02X", u);
                    s += buf;
                } else {
                    s += escape(std::string(1, static_cast<char>(u)));
                }
            }
            printf("  tagged: %s\n", s.c_str());
        }
    }
    return true;
}

// One subject through every algorithm of the policy; `disagree` is set when
// their results differ.
bool report_all(const config_t &cfg, std::vector<regex_t> &res,
                const std::vector<std::string> &errors, const std::string &subject,
                bool &disagree)
{
    const policy_t p = policy(cfg.leftmost);
    std::vector<std::string> results(p.count);
    std::map<std::string, size_t> votes;
    for (size_t i = 0; i < p.count; ++i) {
        if (!errors[i].empty()) continue;
        results[i] = run(res[i], subject).summary();
        ++votes[results[i]];
    }
    // The reference is the result most algorithms give; a tie goes to the
    // earlier algorithm in the list.
    std::string ref;
    size_t best = 0;
    for (size_t i = 0; i < p.count; ++i) {
        if (errors[i].empty() && votes[results[i]] > best) {
            best = votes[results[i]];
            ref = results[i];
        }
    }

    printf("%s:\n", quoted(subject).c_str());
    for (size_t i = 0; i < p.count; ++i) {
        if (!errors[i].empty()) {
            std::string e = errors[i];
            while (!e.empty() && e.back() == '\n') e.pop_back();
            printf("  %-15s compile error: %s\n", p.algorithms[i].name, e.c_str());
            continue;
        }
        const bool differs = results[i] != ref;
        printf("  %-15s %s%s\n", p.algorithms[i].name, results[i].c_str(),
               differs ? "  <- differs" : "");
        if (differs) disagree = true;
    }
    return ref != "no match";
}

bool read_line(std::string &line)
{
    line.clear();
    int c;
    while ((c = getchar()) != EOF) {
        if (c == '\n') return true;
        if (line.size() >= MAX_LINE) {
            fprintf(stderr, "%s: a line of standard input is longer than %zu bytes\n",
                    PROGRAM, MAX_LINE);
            exit(USAGE);
        }
        line += static_cast<char>(c);
    }
    return !line.empty();
}

config_t parse_args(int argc, char **argv)
{
    config_t cfg;
    std::vector<std::string> positional;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (options_end || a.size() < 2 || a[0] != '-' || a[1] != '-') {
            positional.push_back(a);
        } else if (a == "--") {
            options_end = true;
        } else if (a == "--help") {
            fputs(USAGE_TEXT, stdout);
            exit(0);
        } else if (a == "--leftmost") {
            cfg.leftmost = true;
        } else if (a == "--all") {
            cfg.all = true;
        } else if (a == "--history") {
            cfg.history = true;
        } else if (a == "--tstring") {
            cfg.tstring = true;
        } else if (a == "--explain") {
            cfg.explain = true;
        } else if (a == "--algorithm" || a == "--dot") {
            if (i + 1 >= argc) usage_error("option '" + a + "' needs an argument");
            (a == "--dot" ? cfg.dot : cfg.algorithm_name) = argv[++i];
        } else {
            usage_error("unknown option '" + a + "'");
        }
    }
    if (positional.empty()) usage_error("missing PATTERN");
    cfg.pattern = positional[0];
    cfg.subjects.assign(positional.begin() + 1, positional.end());

    const policy_t p = policy(cfg.leftmost);
    cfg.algorithm = &p.algorithms[0];
    if (!cfg.algorithm_name.empty()) {
        cfg.algorithm = nullptr;
        for (size_t i = 0; i < p.count; ++i) {
            if (cfg.algorithm_name == p.algorithms[i].name) cfg.algorithm = &p.algorithms[i];
        }
        if (cfg.algorithm == nullptr) {
            usage_error("unknown " + std::string(cfg.leftmost ? "leftmost" : "POSIX")
                        + " algorithm '" + cfg.algorithm_name + "'");
        }
    }
    if (!cfg.dot.empty() && cfg.dot != "nfa" && cfg.dot != "dfa") {
        usage_error("--dot takes 'nfa' or 'dfa', not '" + cfg.dot + "'");
    }
    if (!cfg.dot.empty() && (!cfg.subjects.empty() || cfg.all || cfg.explain
                             || cfg.history || cfg.tstring)) {
        usage_error("--dot takes a pattern only");
    }
    if (cfg.all && (cfg.history || cfg.tstring || !cfg.algorithm_name.empty())) {
        usage_error("--all cannot be combined with --algorithm, --history or --tstring");
    }
    cfg.from_stdin = cfg.subjects.empty() && !cfg.explain && cfg.dot.empty();
    return cfg;
}

} // namespace

int main(int argc, char **argv)
{
    const config_t cfg = parse_args(argc, argv);
    const char *pattern = cfg.pattern.c_str();

    // The chosen algorithm compiles first, so that a bad pattern ends here
    // with the library's message, before anything else runs.
    regex_t re;
    std::string err;
    if (!compile(&re, cfg.pattern, cfg.algorithm->flags, err)) {
        print_error(err);
        return USAGE;
    }

    if (!cfg.dot.empty()) {
        regfree(&re);
        if (cfg.dot == "nfa") {
            tarvo::cli::dot_nfa(stdout, pattern, cfg.algorithm->flags);
        } else {
            tarvo::cli::dot_dfa(stdout, pattern, cfg.algorithm->flags);
        }
        return 0;
    }
    if (cfg.explain) {
        regfree(&re);
        tarvo::cli::explain(stdout, pattern, cfg.algorithm->flags);
        if (!compile(&re, cfg.pattern, cfg.algorithm->flags, err)) {
            print_error(err);
            return USAGE;
        }
    }

    // The records every subject goes through.
    const policy_t p = policy(cfg.leftmost);
    std::vector<regex_t> all_res;
    std::vector<std::string> all_errors;
    regex_t hist, tstr;
    bool have_hist = false, have_tstr = false;
    if (cfg.all) {
        all_res.resize(p.count);
        all_errors.resize(p.count);
        for (size_t i = 0; i < p.count; ++i) {
            compile(&all_res[i], cfg.pattern, p.algorithms[i].flags, all_errors[i]);
        }
    }
    if (cfg.history) {
        have_hist = compile(&hist, cfg.pattern, query_flags(cfg, REG_SUBHIST), err);
        if (!have_hist) print_error(err);
    }
    if (cfg.tstring) {
        have_tstr = compile(&tstr, cfg.pattern, query_flags(cfg, REG_TSTRING), err);
        if (!have_tstr) print_error(err);
    }

    bool any_match = false, disagree = false;
    auto one = [&](const std::string &subject) {
        const bool m = cfg.all
            ? report_all(cfg, all_res, all_errors, subject, disagree)
            : report_one(re, have_hist ? &hist : nullptr,
                         have_tstr ? &tstr : nullptr, subject);
        any_match = any_match || m;
        fflush(stdout);
    };
    if (cfg.from_stdin) {
        std::string line;
        while (read_line(line)) one(line);
    } else {
        for (const std::string &s : cfg.subjects) one(s);
    }

    for (size_t i = 0; i < all_res.size(); ++i) {
        if (all_errors[i].empty()) regfree(&all_res[i]);
    }
    if (have_hist) regfree(&hist);
    if (have_tstr) regfree(&tstr);
    regfree(&re);

    if (disagree) return DISAGREE;
    if (cfg.explain && cfg.subjects.empty()) return MATCH;
    return any_match ? MATCH : NO_MATCH;
}
