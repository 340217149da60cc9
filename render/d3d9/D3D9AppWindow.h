/* D3D9AppWindow: the application window with a Direct3D 9 device, on the Win32 form of the
 * window (the device needs a window handle).
 *
 * The window, its modes, message pump, input and frame timing are AppWindow's; this class owns
 * the Direct3D 9 objects behind it. create_context makes the IDirect3D9 object and the device
 * from the App flags: the sample count (0x20, 0x40, 0x80, 0x100 for 2, 4, 8, 16) is checked
 * for support whatever the flags say, but only a renderable window (VIDEO_RENDERABLE) gets a
 * multisampled back buffer; vertical sync gives two back buffers presented at the display's
 * interval, otherwise one presented at once; hardware vertex processing when the adapter has
 * any. The device is windowed in every mode: the Win32 form shows fullscreen as a full window
 * and changes no display mode (an exclusive device would need a display mode of the window's
 * size, which Wine's X server does not have). The new back buffer is cleared, D3D9Ext adopts both
 * objects and takes the viewport and the App's sample count. Every failure logs one line, releases
 * what was made and leaves no object.
 *
 * Each frame asks the device's cooperative level first:
 * - not reset: the engine's destroy callback drops its device resources, D3D9Ext is emptied,
 *   the device is reset with the parameters it was made with, and D3D9Ext adopts it again
 *   (with a new fixed-function layer; viewport and sample count stay 0 until the render's
 *   begin). Nothing is drawn in that frame; a refused reset is logged and tried next frame.
 * - lost: the window is shown minimised and the frame timer paused for a 100 ms sleep.
 * - an internal driver error ends the process; any other failure is logged and skips the
 *   frame; success draws through the render callback.
 * A resize re-creates the whole context (the back buffer takes the client size) unless the
 * device is lost or waiting for its reset. A present that finds the device lost is silent:
 * the next frame deals with it.
 *
 * Rules of use:
 * - Main thread only, under Wine with D3D9Wrapper initialised; one window at a time.
 * - The objects are D3D9Ext's to use (D3D9Ext::getDevice); this class alone releases them.
 */

#pragma once

#include "platform/AppWindow.h"

class D3D9AppWindow : public AppWindow {
public:
    D3D9AppWindow();
    ~D3D9AppWindow() override;

    const char *getVideoApp() override;

    int create_context(unsigned long window) override;
    int destroy_context(unsigned long window) override;
    void resize_window(unsigned long window) override;
    void render_window(unsigned long window) override;
    void swap_window(unsigned long window) override;

private:
    struct Context;

    void release_objects();
    void reset_device();
    void wait_lost();

    Context *context;
};
