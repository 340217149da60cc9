/* RecordPool: records of a back end's per-object buffers addressed by index, the ids the base
 * classes hold. A freed slot is taken again before the pool grows, so ids stay small.
 *
 * Rules of use: Record has an `occupied` flag, set by take and cleared (with the record reset)
 * by release; find refuses ids outside the pool or of free slots, so ids from outside never
 * reach past it.
 */

#pragma once

#include <cstddef>
#include <vector>

template <class Record>
class RecordPool {
public:
    int take() {
        int id = int(records.size());
        if (free_ids.empty()) {
            records.emplace_back();
        } else {
            id = free_ids.back();
            free_ids.pop_back();
        }
        records[size_t(id)].occupied = 1;
        return id;
    }
    Record *find(int id) {
        if (id < 0 || size_t(id) >= records.size() || !records[size_t(id)].occupied)
            return nullptr;
        return &records[size_t(id)];
    }
    const Record *find(int id) const { return const_cast<RecordPool *>(this)->find(id); }
    void release(int id) {
        records[size_t(id)] = Record();
        free_ids.push_back(id);
    }
    void clear() {
        records.clear();
        free_ids.clear();
    }
    int size() const { return int(records.size()); }
    const std::vector<Record> &getRecords() const { return records; }

private:
    std::vector<Record> records;
    std::vector<int> free_ids;
};
