/* GLVertexLayout: fixed vertex layouts of the back end's quad and terrain objects, as tables of
 * attributes laid into the bound vertex array.
 *
 * Rules of use: apply lays the table into the bound vertex array from the bound vertex buffer;
 * createArray makes a vertex array of the layout over a buffer and leaves vertex array 0
 * bound. Every listed location is enabled.
 */

#pragma once

struct GLVertexAttribute {
    unsigned int location;
    int size;
    unsigned int type;
    unsigned char normalized;
    int offset; // bytes into the vertex
};

struct GLVertexLayout {
    const GLVertexAttribute *attributes;
    int num_attributes;
    int stride;

    void apply() const;
    unsigned int createArray(unsigned int vertex_buffer) const;
};
