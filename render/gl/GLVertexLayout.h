/* GLVertexLayout: fixed vertex layouts of the back end's quad and terrain objects, as tables of
 * attributes laid into the bound vertex array.
 *
 * Rules of use: bind the vertex array and the vertex buffer first; every listed location is
 * enabled.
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
};
