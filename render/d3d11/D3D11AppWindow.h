/* D3D11AppWindow: the application window with a Direct3D 11 device and swap chain, on the
 * Win32 form of the window (the swap chain needs a window handle).
 *
 * The window, its modes, message pump, input and frame timing are AppWindow's; this class owns
 * the Direct3D 11 objects behind it: the device and its immediate context on the first adapter,
 * a swap chain of one RGBA8 back buffer, a D24S8 depth buffer of the window's size and the two
 * views that bind them. create_context makes them from the App flags: a sample count must be
 * one the device can do with RGBA8 (else the context fails), but only a renderable window
 * (VIDEO_RENDERABLE) gets multisampled buffers; fullscreen asks for an exclusive swap chain;
 * vertical sync presents at the display's interval. The new buffers are bound and cleared to
 * transparent black and depth 1, and D3D11Ext adopts the device with the viewport and the App's
 * sample count. Every failure logs one line, releases what was made and leaves no object.
 *
 * A resize keeps the swap chain and re-creates the buffers at the new size. Each swap first asks
 * whether the device was removed: then the engine's destroy callback drops its device resources
 * and the whole context is made again, and that frame is not presented. A swap chain that finds
 * the window occluded sleeps 100 ms with the frame timer paused. Every teardown leaves
 * fullscreen before it releases the swap chain, and reports the device's references that
 * something else still holds.
 *
 * Rules of use:
 * - Main thread only, under Wine with D3D11Wrapper initialised; one window at a time.
 * - The objects are D3D11Ext's to use (D3D11Ext::getDevice); this class alone releases them.
 */

#pragma once

#include "platform/AppWindow.h"

class D3D11AppWindow : public AppWindow {
public:
    D3D11AppWindow();
    ~D3D11AppWindow() override;

    const char *getVideoApp() override;

    int create_context(unsigned long window) override;
    int destroy_context(unsigned long window) override;
    void resize_window(unsigned long window) override;
    void render_window(unsigned long window) override;
    void swap_window(unsigned long window) override;

    int create_buffers();
    int release_buffers();

private:
    struct Context;

    // The steps of create_context after the device exists; 0 after their message.
    int create_swap_chain(unsigned long window);
    // Leaves fullscreen, then releases the swap chain, context and device; the references to
    // the device that others still hold.
    int release_device();
    void release_factory();
    // release_device, then release_factory: a failed create_context leaves nothing.
    int fail_context();

    Context *context;
};
