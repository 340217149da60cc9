/* WidgetSpriteMaterial: a material rendered on a built-in mesh (a box, a sphere or a
 * dodecahedron) into the sprite's texture once per engine frame, as a material preview.
 *
 * The render clears the texture to grey (0.5, 0.5, 0.5, 1) and draws the mesh with the
 * material under a light at the camera; without a material, or with a primitive that names no
 * mesh, the texture shows the grey alone. With render_use_srgb on, the sprite draws through
 * the fixed-function layer's gamma program (mode 9), which turns the linear colours of the
 * texture into the screen's.
 *
 * Rules of use: the material is not owned; the sprite forgets it when it is deleted (then it
 * shows the grey alone). See WidgetSpriteTarget for the texture and the camera.
 */

#pragma once

#include "gui/GuiWatch.h"
#include "gui/WidgetSpriteTarget.h"

class Material;

enum {
    WIDGET_SPRITE_MATERIAL_PRIMITIVE_BOX = 0,
    WIDGET_SPRITE_MATERIAL_PRIMITIVE_SPHERE,
    WIDGET_SPRITE_MATERIAL_PRIMITIVE_DODECAHEDRON,
};

class WidgetSpriteMaterial : public WidgetSpriteTarget {
public:
    WidgetSpriteMaterial(Gui *gui, int width, int height);

    // Kept as it is; a value of no primitive renders the grey alone.
    void setPrimitive(int primitive) { this->primitive = primitive; }
    int getPrimitive() const { return primitive; }
    void setMaterial(Material *material) { this->material.set(material); }
    Material *getMaterial() const { return material.get(); }

    void update(float ifps) override;
    using WidgetSprite::render;
    void render() override;

protected:
    void render_target() override;

private:
    int primitive = WIDGET_SPRITE_MATERIAL_PRIMITIVE_BOX;
    GuiWatched<Material> material;
};
