/* WidgetSpriteFrame: when the sprites that render into textures and play videos act, and the
 * clock they advance by.
 *
 * Such a sprite acts at most once per engine frame, however many Guis update it, so that two
 * views of one sprite see the same picture; while the splash screen shows it acts on every
 * update. Sprites that render the world or play a video also wait while the renderer is
 * inside a render other than the main view (an image or a view into a target, a node, a
 * reflection or an auxiliary pass): a GUI drawn into the world updates from inside such a
 * render, which must not start another. Their clocks advance by the game's frame time, which
 * is 0 while the game is paused.
 *
 * The engine frame counter comes from engine_globals, the splash screen and the game's frame
 * time from RenderHost, the renderer's flags from the render object.
 *
 * Rules of use: main thread only.
 */

#pragma once

struct WidgetSpriteFrame {
    // Whether the sprite acts now; when it does, last_frame becomes the engine frame.
    static int isDue(int &last_frame, int outside_nested);
    // Non-zero while the renderer is inside a render other than the main view.
    static int isNested();
    static float getGameIFps();
};
