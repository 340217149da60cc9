/* ObjectSharedData: render data that several objects share (a dynamic mesh, a billboard set) is
 * written once per world file or saved state. The first holder to write it enters it in the
 * editor's save buffers with its node id and writes the data; every later holder writes only a
 * reference to that id, and reading the reference shares the data of the node read earlier.
 *
 * Rules of use: the editor empties the buffers at the start of each save; main thread only.
 */

#pragma once

class Node;

class ObjectSharedData {
public:
    // 1 with the writer's node id when the data was already written in this save; otherwise 0
    // after entering the data with this node's id, and the caller writes it.
    static int isWritten(const void *data, const Node *node, int &writer);
    // The node of the id when it exists and has the type; null otherwise.
    static Node *find(int id, int type);
};
