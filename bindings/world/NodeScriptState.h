/* The state pair of the node classes that scripts construct: a node made by a script is saved
 * with the script's state and made again when the state is restored.
 *
 * The node writes its own state (ExternClassSaveState: its virtual saveState); a node that
 * possesses trees of nodes (a reference's loaded nodes, a cluster's or a clutter's instances)
 * writes them whole in its state, but their links (children and possessor) are written by the
 * world's block of all nodes, which a script's state does not hold. So the state pair writes
 * after the node's state the link records of every node in the trees it possesses, and the
 * restore links them again once the node and its trees exist.
 *
 * The links: the number of nodes (int32), then per node its id (int32) and its link record
 * (Node::saveHierarchy), in the order of the trees (Node::getHierarchy of each possessed root,
 * the roots in address order).
 *
 * Rules of use: the pair of ExternClass<T> for every constructible node class T.
 */

#pragma once

#include "script/ExternClass.h"
#include "script/ScriptError.h"

class Node;
class Stream;

void nodeSaveLinks(Stream *stream, const Node *node);
// 0 after a logged error.
int nodeRestoreLinks(Stream *stream);

template <class T>
void nodeSaveState(Stream *stream, T *node) {
    ExternClassSaveState<T>(stream, node);
    nodeSaveLinks(stream, node);
}

template <class T>
T *nodeRestoreState(Stream *stream) {
    std::unique_ptr<T> node(ExternClassRestoreState<T>(stream));
    if (!nodeRestoreLinks(stream)) {
        script_error("ExternClassRestoreState(): can't restore object state\n");
    }
    return node.release();
}
