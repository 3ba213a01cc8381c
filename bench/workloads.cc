// The six workloads and their subject generators.
//
// Each subject is a sequence of records and each pattern is one record
// iterated, so the whole subject is the overall match under both the POSIX
// and the leftmost-greedy policy: every engine must report the same length.

#include "bench/workloads.h"

#include <stdint.h>

namespace tarvo_bench {
namespace {

// xorshift32 from a fixed seed: subjects are the same on every run.
struct rng_t {
    // A fixed nonzero seed, since an all-zero xorshift state stays zero forever.
    uint32_t x = 2463534242u;
    uint32_t next() { x ^= x << 13; x ^= x >> 17; x ^= x << 5; return x; }
    // n must be positive, as the remainder divides by it.
    uint32_t below(uint32_t n) { return next() % n; }
    template<size_t N> const char *pick(const char *const (&a)[N]) { return a[below(N)]; }
};

// Any digit may come first, so "0071" is possible; every pattern that takes digits accepts leading
// zeros.
std::string digits(rng_t &r, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('0' + r.below(10));
    return s;
}

// Length is uniform in [lo, hi]: lo 1, hi 12 draws below(12), 0 to 11, giving 1 to 12 characters,
// and lo 0 allows an empty word; hi must not be below lo.
std::string word(rng_t &r, size_t lo, size_t hi, const char *alphabet)
{
    const std::string a(alphabet);
    std::string s;
    for (size_t n = lo + r.below(static_cast<uint32_t>(hi - lo + 1)); n > 0; --n) {
        s += a[r.below(static_cast<uint32_t>(a.size()))];
    }
    return s;
}

const char *const LOWER = "abcdefghijklmnopqrstuvwxyz";
const char *const ALNUM = "abcdefghijklmnopqrstuvwxyz0123456789";
// TEXT + 27 skips the 26 lowercase letters and the blank, leaving capitals, digits and "/.;=-_",
// so an HTTP path word never holds a blank that [^ \r\n]* would stop at.
const char *const TEXT = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/.;=-_";

template<typename record_t>
std::string records(size_t len, record_t record)
{
    // A fresh generator per call, so a shorter subject is a prefix of a longer one built by the
    // same generator.
    rng_t r;
    std::string s;
    while (s.size() < len) s += record(r);
    return s;
}

std::string http(size_t len)
{
    static const char *const METHODS[] = {"GET", "POST", "HEAD"};
    static const char *const HEADERS[] = {"Host", "User-Agent", "Accept", "Accept-Language",
                                          "Cookie", "Connection", "Content-Length"};
    return records(len, [](rng_t &r) {
        std::string s = std::string(r.pick(METHODS)) + " /" + word(r, 1, 12, ALNUM)
            + "/" + word(r, 0, 20, TEXT + 27) + " HTTP/1." + (r.below(2) ? "1" : "0") + "\r\n";
        // One to five headers, where the pattern's star would also take none.
        for (uint32_t n = 1 + r.below(5); n > 0; --n) {
            s += std::string(r.pick(HEADERS)) + ": " + word(r, 1, 40, TEXT) + "\r\n";
        }
        // The empty line that ends each request.
        return s + "\r\n";
    });
}

std::string uri(size_t len)
{
    static const char *const SCHEMES[] = {"http", "https", "ftp", "svn+ssh"};
    return records(len, [](rng_t &r) {
        std::string s = std::string(r.pick(SCHEMES)) + "://" + word(r, 2, 10, LOWER) + "."
            + word(r, 2, 8, ALNUM) + ".org";
        if (r.below(3) == 0) s += ":" + digits(r, 1 + r.below(5));
        if (r.below(4) != 0) s += "/" + word(r, 1, 10, ALNUM) + "/" + word(r, 0, 15, ALNUM);
        if (r.below(2) == 0) s += "?" + word(r, 1, 6, LOWER) + "=" + word(r, 1, 10, ALNUM);
        if (r.below(4) == 0) s += "#" + word(r, 1, 8, LOWER);
        return s + "\n";
    });
}

// One draw in four is a single digit, so short octets are common; to_string writes no leading
// zeros, which OCTET requires.
std::string octet(rng_t &r)
{
    return std::to_string(r.below(4) == 0 ? r.below(10) : r.below(256));
}

std::string ipv4(size_t len)
{
    return records(len, [](rng_t &r) {
        return octet(r) + "." + octet(r) + "." + octet(r) + "." + octet(r) + "\n";
    });
}

std::string datetime(size_t len)
{
    return records(len, [](rng_t &r) {
        std::string s = digits(r, 4) + "-" + digits(r, 2) + "-" + digits(r, 2) + "T"
            + digits(r, 2) + ":" + digits(r, 2) + ":" + digits(r, 2);
        if (r.below(2) == 0) s += "." + digits(r, 1 + r.below(6));
        if (r.below(3) == 0) return s + "Z\n";
        return s + (r.below(2) ? "+" : "-") + digits(r, 2) + ":" + digits(r, 2) + "\n";
    });
}

std::string apache(size_t len)
{
    static const char *const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char *const METHODS[] = {"GET", "POST", "PUT", "DELETE"};
    return records(len, [](rng_t &r) {
        // User and ident are "-" or three to eight letters, never empty, as [^ \n]+ needs.
        std::string s = octet(r) + "." + octet(r) + "." + octet(r) + "." + octet(r) + " "
            + (r.below(3) == 0 ? std::string("-") : word(r, 3, 8, LOWER)) + " "
            + (r.below(2) == 0 ? std::string("-") : word(r, 3, 8, LOWER))
            + " [" + digits(r, 2) + "/" + r.pick(MONTHS) + "/" + digits(r, 4) + ":"
            + digits(r, 2) + ":" + digits(r, 2) + ":" + digits(r, 2) + " "
            + (r.below(2) ? "+" : "-") + digits(r, 4) + "] \"" + r.pick(METHODS) + " /"
            + word(r, 1, 30, ALNUM) + " HTTP/1." + (r.below(2) ? "1" : "0") + "\" "
            + digits(r, 3) + " ";
        // The size field is "-" one time in five, otherwise one to six digits, the two arms of
        // ([0-9]+|-).
        return s + (r.below(5) == 0 ? std::string("-") : digits(r, 1 + r.below(6))) + "\n";
    });
}

std::string csv(size_t len)
{
    return records(len, [](rng_t &r) {
        std::string s;
        for (int i = 0; i < 16; ++i) {
            if (i > 0) s += ",";
            // below(6) may ask for zero digits, giving an empty field; TEXT has neither comma nor
            // newline, so each field fits [^,\n]*.
            s += r.below(2) ? digits(r, r.below(6)) : word(r, 0, 10, TEXT);
        }
        return s + "\n";
    });
}

std::string csv_pattern()
{
    std::string p = "(";
    // Only the first field lacks a leading comma: 16 groups, plus the outer one around the record.
    for (int i = 0; i < 16; ++i) p += i == 0 ? "([^,\n]*)" : ",([^,\n]*)";
    return p + "\n)*";
}

// 0 to 255 without leading zeros, most specific alternative first so that
// a backtracking engine agrees with a longest-match one.
#define OCTET "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])"

// The order here is the index order workload() serves.
const workload_t WORKLOADS[NWORKLOADS] = {
    {"http",
     "(((GET|POST|HEAD) ([^ \r\n]*) HTTP/(1[.][01]))\r\n"
     "(([A-Za-z-]+): ([^\r\n]*)\r\n)*\r\n)*",
     http},
    {"uri",
     "(([a-z][a-z0-9+.-]*)://([a-z0-9.-]+)(:([0-9]+))?(/[^ ?#\n]*)?([?]([^ #\n]*))?(#([^ \n]*))?\n)*",
     uri},
    {"ipv4", "((" OCTET "[.]" OCTET "[.]" OCTET "[.]" OCTET ")\n)*", ipv4},
    {"datetime",
     "(([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})([.]([0-9]+))?"
     "(Z|([+-])([0-9]{2}):([0-9]{2}))\n)*",
     datetime},
    {"apache",
     "(([0-9]+[.][0-9]+[.][0-9]+[.][0-9]+) ([^ \n]+) ([^ \n]+) "
     "[[](([0-9]{2})/([A-Z][a-z]{2})/([0-9]{4}):([0-9]{2}):([0-9]{2}):([0-9]{2}) ([+-][0-9]{4}))[]] "
     "\"(([A-Z]+) ([^ \"\n]+) (HTTP/[0-9][.][0-9]))\" ([0-9]{3}) ([0-9]+|-)\n)*",
     apache},
    {"csv", csv_pattern(), csv},
};

} // namespace

// No bounds check: i must be below NWORKLOADS.
const workload_t &workload(size_t i) { return WORKLOADS[i]; }

} // namespace tarvo_bench
