/* NodeFileChain: the node files that layers and references are reading now, one inside another.
 *
 * A layer's or a reference's node file may hold layers and references of its own, whose files
 * are read while the outer one is. A file that is already being read would be read again inside
 * itself for ever, so entering it a second time is refused; so is a chain deeper than MAX_DEPTH,
 * since two spellings of one path ("a.node", "./a.node") are different names.
 *
 * The names come from world and node files, and a layer's file is also written: a name must be
 * relative and free of ".." components, so that the file system finds and writes it under the
 * data path and nowhere else.
 *
 * Rules of use:
 * - Main thread only, like the node readers.
 * - Keep the object for as long as the file is read; its destructor leaves the chain.
 * - Refusals are logged under the caller's name.
 */

#pragma once

class NodeFileChain {
public:
    static constexpr int MAX_DEPTH = 32;

    NodeFileChain(const char *name, const char *caller);
    ~NodeFileChain();
    NodeFileChain(const NodeFileChain &) = delete;
    NodeFileChain &operator=(const NodeFileChain &) = delete;

    // 1 when the file joined the chain and may be read.
    int isEntered() const { return entered; }

    // 1 for a name of a file under the data path, else 0 after a logged error.
    static int isDataName(const char *name, const char *caller);

private:
    int entered = 0;
};
