#ifndef TARVO_BENCH_WORKLOADS_H
#define TARVO_BENCH_WORKLOADS_H

// Real-world workloads: a pattern in the syntax every engine here accepts
// (no anchors, no escapes outside brackets, control bytes written raw) with
// every group captured, and a generator of subjects that the pattern matches
// in full, from a fixed seed.

#include <stddef.h>
#include <string>

namespace tarvo_bench {

struct workload_t {
    const char *name;
    std::string pattern;
    // Whole records, from a fixed seed, until the subject holds at least
    // `len` bytes (and never more than `len` plus one record).
    std::string (*subject)(size_t len);
};

constexpr size_t NWORKLOADS = 6;
const workload_t &workload(size_t i);

// Subject sizes: one long subject for throughput, one short for the cost
// of a call.
constexpr size_t LONG_SUBJECT = 1u << 20;
constexpr size_t SHORT_SUBJECT = 100;

} // namespace tarvo_bench

#endif // TARVO_BENCH_WORKLOADS_H
