/* WidgetSpriteViewport: the world rendered from a camera of the sprite's own into its texture,
 * at a chosen rate.
 *
 * At most once per engine frame, and never from inside another render (WidgetSpriteFrame),
 * the sprite adds the game's frame time to its accumulated time; once that exceeds the frame
 * period it keeps the remainder and renders. Between renders the texture keeps the last
 * picture. The widget's own update time does not set the rate: a period of 0.5 s renders about
 * twice a second of game time whatever the GUI's clock does, and the default period renders
 * every frame while the game runs. After clear (device lost) the next update renders at once.
 *
 * The masks, the post materials (names as the renderer reads them) and the shadow switch go
 * to the renderer as they are.
 *
 * Rules of use: see WidgetSpriteTarget.
 */

#pragma once

#include "corelib/String.h"
#include "gui/WidgetSpriteTarget.h"

class WidgetSpriteViewport : public WidgetSpriteTarget {
public:
    // The smallest frame period; the default.
    static constexpr float MIN_IFPS = 1e-6f;

    WidgetSpriteViewport(Gui *gui, int width, int height);

    void setViewportMask(int mask) { viewport_mask = mask; }
    int getViewportMask() const { return viewport_mask; }
    void setReflectionMask(int mask) { reflection_mask = mask; }
    int getReflectionMask() const { return reflection_mask; }
    void setMaterials(const char *names) { materials = names ? names : ""; }
    const char *getMaterials() const { return materials.get(); }
    // At least MIN_IFPS (NaN included); an infinite period becomes the largest finite one.
    void setIFps(float ifps);
    float getIFps() const { return ifps; }
    void setShadows(int shadows) { this->shadows = shadows; }
    int getShadows() const { return shadows; }

    void update(float ifps) override;
    void clear() override;

protected:
    void render_target() override;
    // Advances the accumulated time and renders when it exceeds the period; layer 0 shows the
    // texture in either case.
    void advance();

private:
    int viewport_mask = -1;
    int reflection_mask = -1;
    String materials;
    float ifps = MIN_IFPS;
    float accumulated = 0.0f;
    int shadows = 0;
};
