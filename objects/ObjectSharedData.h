/* ObjectSharedData: render data that several objects share (a dynamic mesh, a billboard set) is
 * written once per world file or saved state. The first holder to write it enters it in the
 * editor's save buffers with its node id and writes the data; every later holder writes only a
 * reference to that id, and reading the reference shares the data of the node read earlier.
 *
 * Rules of use: the editor empties the buffers at the start of each save; main thread only.
 */

#pragma once

class Node;
class StateReader;
class StateWriter;
class Xml;

class ObjectSharedData {
public:
    // The element's side: a "reference" child with the writer's id and 0 when the data was
    // written, else the element's "id" argument and 1: the caller writes the data.
    static int writeElement(Xml *xml, const void *data, const Node *node);
    // The state's side: byte 1 and the writer's id and 0, else byte 0 and 1.
    static int writeState(StateWriter &out, const void *data, const Node *node);
    // Reads what writeState wrote: 0 with the writer's id, else 1: the caller reads the data.
    // The reader's ok flag tells whether the marker was there.
    static int readState(StateReader &in, int &writer);
    // The node of the id when it exists and has the type; null otherwise.
    static Node *find(int id, int type);

private:
    // 1 with the writer's node id when the data was already written in this save; otherwise 0
    // after entering the data with this node's id (then the writer).
    static int isWritten(const void *data, const Node *node, int &writer);
};
