/* D3D11Ext: the Direct3D 11 back end's view of its one device: the device and immediate context
 * that every Direct3D 11 class draws with, the adapter's description and the device's feature
 * level, the viewport and multisample count, a cache of the sampler states bound per shader
 * stage, the compile profiles of the feature level, the back end's fixed-function layer, the
 * builder of input layouts and the reporter of HRESULT codes.
 *
 * init adopts a device (from the window's context, or from an application through
 * App::initD3D11): it reads the feature level and the adapter's description, resets the cached
 * values and makes the fixed-function layer through its creator. shutdown forgets all of it
 * (feature level 11.0 again) and deletes the fixed-function layer; the device, context and
 * adapter belong to whoever made them and are never released here.
 *
 * The sampler cache holds the state last bound to each of 16 slots of the six stages (vertex,
 * control = hull, evaluate = domain, geometry, fragment = pixel, compute), as plain pointers
 * without references: a set equal to the cached one makes no context call. Slots outside the
 * cache are always sent. setViewport always calls the context.
 *
 * createInputLayout checks a vertex layout against a vertex program generated from it (Direct3D
 * 11 needs a program's input signature to make a layout): "void main(" and one parameter per
 * element named after its semantic, the first always with four components, ") { }", compiled as
 * "vs_4_0". An element format without a parameter type is an error, and the compiler then
 * rejects the text.
 *
 * Rules of use:
 * - Main thread only. Fetch the device and context through the getters at each use.
 * - Clear the sampler cache whenever the context's bindings may differ from it.
 * - The caller owns a layout it was given; every geometry class keeps its own.
 * - The record types are Wine's (DXGI_ADAPTER_DESC, D3D11_INPUT_ELEMENT_DESC): only the back
 *   end's .cpp files, which include D3D11Functions.h, read their fields.
 */

#pragma once

struct IDXGIAdapter;
struct ID3D11Device;
struct ID3D11DeviceContext;
struct ID3D11SamplerState;
struct ID3D11InputLayout;
struct DXGI_ADAPTER_DESC;
struct D3D11_INPUT_ELEMENT_DESC;
class Ffp;

class D3D11Ext {
public:
    enum {
        STAGE_VERTEX = 0,
        STAGE_CONTROL,
        STAGE_EVALUATE,
        STAGE_GEOMETRY,
        STAGE_FRAGMENT,
        STAGE_COMPUTE,
        NUM_STAGES,
    };

    enum {
        NUM_SAMPLERS = 16,
        // The level that the layer reports without a device: 11.0.
        DEFAULT_FEATURE_LEVEL = 0xb000,
    };

    // The back end's fixed-function layer; making it installs it as Ffp::get.
    using FfpCreator = Ffp *(*)();

    D3D11Ext() = delete;

    // 1 when adopted; 0 after an error for a null device or context. A null adapter leaves
    // the description zeroed.
    static int init(IDXGIAdapter *adapter, ID3D11Device *device, ID3D11DeviceContext *context);
    static int shutdown();
    static int isInitialized();

    // Null leaves init without a fixed-function layer.
    static void setFfpCreator(FfpCreator creator);
    static FfpCreator getFfpCreator();

    static ID3D11Device *getDevice();
    static ID3D11DeviceContext *getContext();
    static int getFeatureLevel();
    static const DXGI_ADAPTER_DESC *getAdapterDesc();

    static void setMultisample(int samples);
    static int getMultisample();
    static void setViewport(int x, int y, int width, int height);
    // x, y, width, height.
    static void getViewport(int viewport[4]);

    static void clearSamplers();
    static void setVertexSampler(int slot, ID3D11SamplerState *state);
    static void setControlSampler(int slot, ID3D11SamplerState *state);
    static void setEvaluateSampler(int slot, ID3D11SamplerState *state);
    static void setGeometrySampler(int slot, ID3D11SamplerState *state);
    static void setFragmentSampler(int slot, ID3D11SamplerState *state);
    static void setComputeSampler(int slot, ID3D11SamplerState *state);

    // The compiler targets at the current feature level; null where it has none.
    static const char *getVertexProfile();
    static const char *getControlProfile();
    static const char *getEvaluateProfile();
    static const char *getGeometryProfile();
    static const char *getFragmentProfile();
    static const char *getComputeProfile();

    // A new layout, or null after an error.
    static ID3D11InputLayout *createInputLayout(const D3D11_INPUT_ELEMENT_DESC *elements,
                                                int num_elements);

    // 0 for 0; else logs the code's text and answers 1 (success codes other than 0 too).
    static int error(int result);
};
