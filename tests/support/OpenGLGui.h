/* A GUI script drawn by the OpenGL back end, read back: the reference of the Direct3D back
 * ends' fonts and GUIs in the same test program. The script gets a GuiBackEnd and a font of the
 * back end that draws it (null without a font name: a TrueType font for a name with ".ttf",
 * a bitmap font otherwise), so one script runs through every back end. Like drawOpenGLFfp it
 * runs on a headless GLAppWindow that lives for the call only (with an 8-bit stencil), and is
 * declared without OpenGL's types, so that files with Wine's headers can call it.
 *
 * The target is cleared to the colour (stencil 0) with culling, depth test and blending off,
 * then the script runs. The GUI has no skin (its default font logs that it can't be opened).
 * With isotropic set the script runs twice, the second time with the anisotropy of every
 * texture the first one made put down to 1: llvmpipe's anisotropic filter widens even a
 * footprint of one texel per pixel, which a sampler without anisotropy does not.
 *
 * Rules of use: main thread only, while no other App and no other Gui exist. The pixels are
 * RGBA rows, top row first; empty on failure.
 */

#pragma once

#include "gui/GuiBackEnd.h"

#include <functional>
#include <memory>
#include <vector>

class Font;

using GuiScript = std::function<void(GuiBackEnd &gui, Font *font, int width, int height)>;

std::vector<unsigned char> drawOpenGLGui(int width, int height, const float clear[4],
                                         const char *font_name, const GuiScript &script,
                                         bool isotropic = false);

// A back end's font of the name as the script gets it.
template <class TrueType, class Bitmap>
std::unique_ptr<Font> makeScriptFont(const char *name) {
    if (name == nullptr)
        return nullptr;
    if (GuiBackEnd::isTrueType(name))
        return std::make_unique<TrueType>(name);
    return std::make_unique<Bitmap>(name);
}
