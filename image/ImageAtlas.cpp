// ImageAtlas: first-fit packing into a binary tree of rectangles over growing square sides.
#include "image/ImageAtlas.h"

#include "corelib/Log.h"
#include "math/QuickSort.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// The tree of one attempt: rectangles in atlas pixels, held in one array and linked by index.
// A node has two children or none; a leaf may hold one entry. Each node keeps the largest
// width, height and area among the empty leaves below it, so that the first-fit walk passes
// over subtrees where no leaf can fit; a leaf narrower or lower than every entry counts as full.
struct ImageAtlas::Packing {
    struct Node {
        int x0, y0, x1, y1;
        int parent = -1;
        int left = -1; // the right child follows the left one
        int free_width = 0, free_height = 0;
        int64_t free_area = 0;
        Entry *entry = nullptr;

        void setFree(bool empty, int narrowest, int lowest) {
            empty = empty && x1 - x0 >= narrowest && y1 - y0 >= lowest;
            free_width = empty ? x1 - x0 : 0;
            free_height = empty ? y1 - y0 : 0;
            free_area = int64_t(free_width) * free_height;
        }

        bool mayHold(const Entry *entry) const {
            return free_width >= entry->width && free_height >= entry->height &&
                   free_area >= int64_t(entry->width) * entry->height;
        }
    };
    std::vector<Node> nodes;
    std::vector<int> pending;
    int narrowest, lowest; // the smallest width and the smallest height of the entries

    Packing(int side, Entry **entries, int count) : narrowest(side + 1), lowest(side + 1) {
        for (int i = 0; i < count; i++) {
            narrowest = std::min(narrowest, entries[i]->width);
            lowest = std::min(lowest, entries[i]->height);
        }
        nodes.push_back({0, 0, side, side});
        nodes[0].setFree(true, narrowest, lowest);
    }

    // First fit, left before right. The walk keeps its own stack: the tree grows deep when
    // many cells line up.
    bool insert(Entry *entry) {
        pending.assign(1, 0);
        while (!pending.empty()) {
            int index = pending.back();
            pending.pop_back();
            // Down the left children, the right ones waiting on the stack.
            while (nodes[size_t(index)].mayHold(entry)) {
                int left = nodes[size_t(index)].left;
                if (left < 0) {
                    if (place(index, entry))
                        return true;
                    break;
                }
                pending.push_back(left + 1);
                index = left;
            }
        }
        return false;
    }

    // Places the entry in a leaf, splitting it until a child has exactly the entry's size.
    bool place(int index, Entry *entry) {
        while (true) {
            Node node = nodes[size_t(index)];
            int width = node.x1 - node.x0, height = node.y1 - node.y0;
            if (node.entry || width < entry->width || height < entry->height)
                return false;
            if (width == entry->width && height == entry->height) {
                nodes[size_t(index)].entry = entry;
                nodes[size_t(index)].setFree(false, narrowest, lowest);
                refreshAncestors(index);
                return true;
            }
            // Split across the larger spare: a vertical cut keeps the entry's width on the
            // left, a horizontal one its height on top.
            Node left = {node.x0, node.y0, node.x1, node.y1, index};
            Node right = left;
            if (height - entry->height < width - entry->width) {
                left.x1 = right.x0 = node.x0 + entry->width;
            } else {
                left.y1 = right.y0 = node.y0 + entry->height;
            }
            left.setFree(true, narrowest, lowest);
            right.setFree(true, narrowest, lowest);
            int first = int(nodes.size());
            nodes[size_t(index)].left = first;
            nodes.push_back(left);
            nodes.push_back(right);
            index = first;
        }
    }

    void refreshAncestors(int index) {
        for (int at = nodes[size_t(index)].parent; at >= 0; at = nodes[size_t(at)].parent) {
            Node &node = nodes[size_t(at)];
            const Node &left = nodes[size_t(node.left)], &right = nodes[size_t(node.left) + 1];
            node.free_width = std::max(left.free_width, right.free_width);
            node.free_height = std::max(left.free_height, right.free_height);
            node.free_area = std::max(left.free_area, right.free_area);
        }
    }
};

ImageAtlas::ImageAtlas(int format, int border) : format(format), border(border) {}

int ImageAtlas::addImage(int id, const Image &image) {
    if (!image.isLoaded()) {
        Log::error("ImageAtlas::addImage(): %d image is not loaded\n", id);
        return 0;
    }
    if (images.contains(id)) {
        Log::error("ImageAtlas::addImage(): %d image is already defined\n", id);
        return 0;
    }
    Image converted = image;
    if (!converted.convertToFormat(format)) {
        Log::error("ImageAtlas::addImage(): can't convert %d image\n", id);
        return 0;
    }
    Entry &entry = images.append(id)->data;
    entry.width = converted.getWidth() + border;
    entry.height = converted.getHeight() + border;
    entry.image = converted;
    return 1;
}

int ImageAtlas::getNumImages() const {
    return images.size();
}

// Attempts begin with every cell required; each later one leaves one eighth more of the
// largest cells optional. With fewer than eight cells there is no later attempt.
std::unique_ptr<Image> ImageAtlas::create(int size) {
    int count = images.size();
    if (count == 0)
        return nullptr;
    std::vector<Entry *> entries;
    for (auto &node : images) {
        node.data.placed = 0;
        entries.push_back(&node.data);
    }
    quickSort(entries.data(), count, [](const Entry *a, const Entry *b) {
        int64_t ka = int64_t(a->width) + a->height, kb = int64_t(b->width) + b->height;
        return ka > kb ? 1 : (ka < kb ? -1 : 0);
    });
    int step = count / 8;
    for (int start = 0; start < count; start += step) {
        int64_t area = 0;
        for (int i = start; i < count; i++)
            area += int64_t(entries[size_t(i)]->width) * entries[size_t(i)]->height;
        for (int64_t c = 1; c < size; c *= 2) {
            int64_t three_halves = c * 3 / 2;
            std::unique_ptr<Image> atlas;
            if (c * c >= area)
                atlas = tryPacking(entries.data(), count, start, int(c));
            if (!atlas && three_halves > c && three_halves <= size && c * c * 9 / 4 >= area)
                atlas = tryPacking(entries.data(), count, start, int(three_halves));
            if (atlas)
                return atlas;
        }
        if (step == 0)
            break;
    }
    return nullptr;
}

std::unique_ptr<Image> ImageAtlas::tryPacking(Entry **entries, int count, int start, int side) {
    Packing packing(side, entries, count);
    for (int i = start; i < count; i++)
        if (!packing.insert(entries[i]))
            return nullptr;
    for (int i = start - 1; i >= 0; i--)
        if (!packing.insert(entries[i]))
            break;
    auto atlas = std::make_unique<Image>();
    if (!atlas->create2D(side, side, format))
        return nullptr;
    const float inverse = 1.0f / float(side);
    for (const Packing::Node &node : packing.nodes) {
        Entry *entry = node.entry;
        if (!entry)
            continue;
        int x = node.x0 + border / 2, y = node.y0 + border / 2;
        const Image &image = entry->image;
        entry->placed = atlas->copy(image, x, y, 0, 0, image.getWidth(), image.getHeight());
        entry->scale_x = float(image.getWidth()) * inverse;
        entry->scale_y = float(image.getHeight()) * inverse;
        entry->offset_x = float(x) * inverse;
        entry->offset_y = float(y) * inverse;
    }
    return atlas;
}

float ImageAtlas::query(int id, float Entry::*field) const {
    auto *node = images.find(id);
    return node ? node->data.*field : 0.0f;
}

int ImageAtlas::isPlaced(int id) const {
    auto *node = images.find(id);
    return node ? node->data.placed : 0;
}

float ImageAtlas::getScaleX(int id) const {
    return query(id, &Entry::scale_x);
}

float ImageAtlas::getScaleY(int id) const {
    return query(id, &Entry::scale_y);
}

float ImageAtlas::getOffsetX(int id) const {
    return query(id, &Entry::offset_x);
}

float ImageAtlas::getOffsetY(int id) const {
    return query(id, &Entry::offset_y);
}
