/* NULLLayer: what the null back end keeps for the whole process in place of a device.
 *
 * The null back end draws nothing, but the engine reads back where it would have drawn: the
 * viewport (x, y, width, height in pixels) and the number of samples (0, 2, 4, 8 or 16). The
 * null window zeroes both when it is made and when it goes, and sets them with the video mode;
 * the render object sets them at every frame start from the window; the render state's
 * setViewport and the render targets (which save them when enabled and restore them when
 * disabled) change them in between.
 *
 * Rules of use: main thread only; nothing is locked.
 */

#pragma once

class NULLLayer {
public:
    static void setViewport(int x, int y, int width, int height);
    static const int *getViewport() { return viewport; }
    static int getWidth() { return viewport[2]; }
    static int getHeight() { return viewport[3]; }
    static void setMultisample(int samples) { multisample = samples; }
    static int getMultisample() { return multisample; }
    static void reset();

private:
    static int viewport[4];
    static int multisample;
};
