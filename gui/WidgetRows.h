/* WidgetRows: what the list box and the tree box share: the ascending list of selected keys
 * (indices or ids) kept beside every item's own flag, the rows the navigation keys move by,
 * and the selection bar of a row.
 *
 * Rules of use: main thread only.
 */

#pragma once

#include "platform/App.h"

#include <algorithm>
#include <vector>

namespace WidgetRows {

// Puts key into or takes it out of the ascending list.
inline void insertKey(std::vector<int> &keys, int key) {
    keys.insert(std::lower_bound(keys.begin(), keys.end(), key), key);
}

inline void eraseKey(std::vector<int> &keys, int key) {
    auto found = std::lower_bound(keys.begin(), keys.end(), key);
    if (found != keys.end() && *found == key)
        keys.erase(found);
}

// The rows a navigation key moves the current row by in a list of count rows: Home and End
// the whole list, Page Up and Page Down four, Up and Down one; 0 for any other key.
inline int getKeyStep(unsigned int key, int count, int &step) {
    switch (key) {
    case App::KEY_HOME:
        step = -count;
        return 1;
    case App::KEY_END:
        step = count;
        return 1;
    case App::KEY_PGUP:
        step = -4;
        return 1;
    case App::KEY_PGDOWN:
        step = 4;
        return 1;
    case App::KEY_UP:
        step = -1;
        return 1;
    case App::KEY_DOWN:
        step = 1;
        return 1;
    default:
        return 0;
    }
}

// The row a step leads to from current, kept in 0 .. count - 1 (count at least 1).
inline int getKeyTarget(int current, int step, int count) {
    const long long target = (long long)current + step;
    return int(std::clamp(target, 0LL, (long long)count - 1));
}

} // namespace WidgetRows
