/* WidgetSpriteShader: a sprite drawn through the post shader of a material, which then decides
 * every pixel of the layers' quads.
 *
 * The draw makes the material's post-pass shader current (its textures bound for the pass, the
 * view saved and the modelview the identity) and installs the sprite's own Gui hook, which
 * writes each GUI transform (the GUI's projection with the transform stack) into the shader's
 * "s_projection" and commits the parameters; the layers' write masks and blending go to the
 * hook and are dropped, so the render state stays as the material left it. The previous hook
 * comes back after the draw; a Gui that had none gets the fixed-function layer back in its
 * plain program, with blending off and the render state's defaults.
 *
 * Without a material the sprite draws as any sprite; a material without a post shader is
 * reported on every draw and nothing is drawn (no tooltip either).
 *
 * Rules of use: the material is not owned; the sprite forgets it when it is deleted (and then
 * draws as any sprite). Main thread only; draws only while the render object exists.
 */

#pragma once

#include "gui/GuiMaterialBase.h"
#include "gui/GuiWatch.h"
#include "gui/WidgetSprite.h"

#include <memory>

class Material;

class WidgetSpriteShaderGuiMaterial : public GuiMaterialBase {
public:
    void setTransform(const mat4 &transform) override;
};

class WidgetSpriteShader : public WidgetSprite {
public:
    explicit WidgetSpriteShader(Gui *gui, const char *name = nullptr);
    ~WidgetSpriteShader() override;

    void setMaterial(Material *material) { this->material.set(material); }
    Material *getMaterial() const { return material.get(); }

    using WidgetSprite::render;
    void render() override;

private:
    GuiWatched<Material> material;
    std::unique_ptr<WidgetSpriteShaderGuiMaterial> hook;
};
