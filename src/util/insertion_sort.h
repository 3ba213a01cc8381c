#ifndef TARVO_SRC_UTIL_INSERTION_SORT_H
#define TARVO_SRC_UTIL_INSERTION_SORT_H

#include <iterator>
#include <utility>

namespace tarvo {

// Stable insertion sort of [first, last) by `less`. The compiler and the
// matchers sort short, mostly ordered sequences many times per compile or
// per step (closure items, candidate commands, lookahead tags, ranks):
// there it costs about one comparison an element, beats std::sort, and,
// unlike std::stable_sort, allocates nothing. Callers fall back to a
// general sort above a length of their choosing.
template<typename It, typename Less>
void insertion_sort(It first, It last, Less less)
{
    if (first == last) return;
    for (It i = first + 1; i != last; ++i) {
        if (!less(*i, *(i - 1))) continue;
        typename std::iterator_traits<It>::value_type x = std::move(*i);
        It j = i;
        for (; j != first && less(x, *(j - 1)); --j) *j = std::move(*(j - 1));
        *j = std::move(x);
    }
}

} // namespace tarvo

#endif // TARVO_SRC_UTIL_INSERTION_SORT_H
