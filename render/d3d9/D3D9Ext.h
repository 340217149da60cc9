/* D3D9Ext: the Direct3D 9 back end's view of its one device: the IDirect3D9 object and the
 * device that every Direct3D 9 class draws with, the device's capabilities, display mode and
 * adapter identifier (read once per device), the viewport and multisample count, a cache of
 * sampler states, the compile profiles that the capabilities allow, the back end's
 * fixed-function layer, and the reporter of HRESULT codes.
 *
 * init adopts a device (from the window's context, after every creation and reset, or from an
 * application through App::initD3D9): it reads the records, resets the cached values, makes the
 * fixed-function layer through its creator and puts the device into the engine's default state
 * (depth test LESSEQUAL with writes, clockwise faces culled, no fixed-function lighting, texture
 * stage 0 modulating texture and diffuse colour and alpha). shutdown forgets all of it and
 * deletes the fixed-function layer; the objects themselves belong to whoever made them.
 *
 * The sampler cache holds 16 samplers x 16 state words; -1 marks a word unset, which no real
 * state equals, so the next set reaches the device. A set equal to the cached word makes no
 * device call. Samplers and states outside the cache are always sent. setViewport always calls
 * the device.
 *
 * Rules of use:
 * - Main thread only. Fetch the device through getDevice at each use; never keep it.
 * - Clear the sampler cache whenever the device's states may differ from it (the render does at
 *   the start of every frame).
 * - Callers pass every device result through error and treat 1 as failure.
 * - The record types are Wine's (D3DCAPS9 and the others, by their structure tags): only the
 *   back end's .cpp files, which include D3D9Functions.h, read their fields.
 */

#pragma once

struct IDirect3D9;
struct IDirect3DDevice9;
struct _D3DCAPS9;
struct _D3DDISPLAYMODE;
struct _D3DADAPTER_IDENTIFIER9;
class Ffp;

class D3D9Ext {
public:
    enum {
        NUM_SAMPLERS = 16,
        NUM_SAMPLER_STATES = 16,
    };

    // The back end's fixed-function layer; making it installs it as Ffp::get.
    using FfpCreator = Ffp *(*)();

    D3D9Ext() = delete;

    // 1 when adopted; 0 after an error for a null object or device.
    static int init(IDirect3D9 *d3d, IDirect3DDevice9 *device);
    static int shutdown();
    static int isInitialized();

    // D3D9Ffp::create unless set; null leaves init without a fixed-function layer.
    static void setFfpCreator(FfpCreator creator);
    static FfpCreator getFfpCreator();

    static IDirect3D9 *getD3D();
    static IDirect3DDevice9 *getDevice();
    static const _D3DCAPS9 *getCaps();
    static const _D3DDISPLAYMODE *getDisplayMode();
    static const _D3DADAPTER_IDENTIFIER9 *getAdapterIdentifier();

    // The D3DX profiles of the held device, and those that capabilities allow.
    static const char *getVertexProfile();
    static const char *getFragmentProfile();
    static const char *findVertexProfile(const _D3DCAPS9 &caps);
    static const char *findFragmentProfile(const _D3DCAPS9 &caps);

    static void clearSamplerStates();
    static void setSamplerState(int sampler, int state, unsigned int value);
    static void setSamplerAddress(int sampler, unsigned int u, unsigned int v, unsigned int w,
                                  unsigned int border);
    static void setSamplerFilter(int sampler, unsigned int mip, unsigned int min,
                                 unsigned int mag, unsigned int anisotropy);
    // The cached word, 0xffffffff when unset or outside the cache.
    static unsigned int getSamplerState(int sampler, int state);

    static void setMultisample(int samples);
    static int getMultisample();
    static void setViewport(int x, int y, int width, int height);
    // x, y, width, height.
    static const int *getViewport();

    // 0 for 0 (D3D_OK); else logs the code's text and answers 1.
    static int error(int result);
};
