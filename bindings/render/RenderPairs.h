/* The 144 setting pairs of engine.render, one row each in registration order: the setting's
 * name, how scripts read it ("is" or "get") and its two accessors, whose types say what the
 * value is. The module registers "setX" then the getter of every row, then the settings-file
 * pair (loadSettings, saveSettings); the tests drive the same rows both ways.
 *
 * Rules of use: the accessors are the Render members (the coefficient array pair: the script
 * wrappers over arrays, by id); a new setting is one row, at its place in the order.
 */

#pragma once

#include <span>
#include <variant>

class Image;
class Render;
struct vec3;
struct vec4;

template <class Set, class Get>
struct RenderAccessors {
    Set set;
    Get get;
};

using RenderFloatPair = RenderAccessors<void (Render::*)(float), float (Render::*)() const>;
using RenderIntPair = RenderAccessors<void (Render::*)(int), int (Render::*)() const>;
using RenderVec3Pair =
    RenderAccessors<void (Render::*)(const vec3 &), const vec3 &(Render::*)() const>;
using RenderVec4Pair =
    RenderAccessors<void (Render::*)(const vec4 &), const vec4 &(Render::*)() const>;
// A file name: the setter loads it and answers 1, or 0 after logging why not.
using RenderFilePair =
    RenderAccessors<int (Render::*)(const char *), const char *(Render::*)() const>;
// Material names.
using RenderNamesPair =
    RenderAccessors<void (Render::*)(const char *), const char *(Render::*)() const>;
using RenderImagePair =
    RenderAccessors<int (Render::*)(const Image &), int (Render::*)(Image &) const>;
// Script arrays, by id.
using RenderArrayPair = RenderAccessors<void (*)(int), void (*)(int)>;

using RenderPairAccessors =
    std::variant<RenderFloatPair, RenderIntPair, RenderVec3Pair, RenderVec4Pair, RenderFilePair,
                 RenderNamesPair, RenderImagePair, RenderArrayPair>;

struct RenderPairRow {
    enum { GET = 0, IS };
    const char *name;
    int getter; // GET or IS
    RenderPairAccessors accessors;
};

std::span<const RenderPairRow> renderPairs();

// The wrappers of the coefficient pair: nine vec3 in an array of exactly nine elements.
void render_set_environment_coefficients(int array);
void render_get_environment_coefficients(int array);
