/*
 * Turns a colour code into three bytes and a glyph's rectangle into four vertices with the indices
 * of one quad, for text drawn through the open triangle batch.
 */
#include "gui/FontText.h"

namespace {

// The colours of the codes 30 to 37.
const unsigned char FONT_CODE_COLORS[8][3] = {
    {71, 71, 71}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},  {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

} // namespace

// An unknown code returns before the copy, so rgb keeps the colour in force until then.
int FontText::apply_color_code(int code, const unsigned char *base, unsigned char *rgb) {
    const unsigned char *source = nullptr;
    if (code == 0)
        source = base;
    else if (code >= 30 && code <= 37)
        source = FONT_CODE_COLORS[code - 30];
    else
        return 0;
    for (int i = 0; i < 3; i++)
        rgb[i] = source[i];
    return 1;
}

void FontText::add_quad(Ffp::Vertex vertex, float left, float bottom, float width, float height,
                        float s0, float t0, float s1, float t1) {
    // y grows downwards, so the top edge is bottom - height: bottom 20 and height 16 put the top
    // corners at y 4.
    const float corners[4][4] = {
        {left, bottom, s0, t1},
        {left + width, bottom, s1, t1},
        {left + width, bottom - height, s1, t0},
        {left, bottom - height, s0, t0},
    };
    Ffp::addQuadIndices(1);
    for (const float *corner : corners) {
        vertex.position[0] = corner[0];
        vertex.position[1] = corner[1];
        vertex.texcoord[0] = corner[2];
        vertex.texcoord[1] = corner[3];
        Ffp::addVertex(vertex);
    }
}
