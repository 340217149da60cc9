/*
 * Turns the GUI's blending, write mask, stencil clipping and texture binding into Direct3D 11
 * state. Factor and mask changes both end in apply_blend, which looks up or creates one blend
 * state for the combination; the stencil calls all end in set_depth_stencil, which picks one of
 * four states and sets the reference. These objects sit in one table shared by the Guis, counted
 * by constructor and destructor.
 */
#include "render/d3d11/D3D11Gui.h"

#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11FontTTF.h"
#include "render/d3d11/D3D11FontTexture.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Release.h"
#include "render/d3d11/D3D11Texture.h"

namespace {

// The stencil values index both the state table and the pass operations in createGuiStencilStates,
// so their order must match there.
enum {
    GUI_NUM_MASKS = 16,
    GUI_NUM_FACTORS = 11,
    GUI_STENCIL_OFF = 0,
    GUI_STENCIL_TEST,
    GUI_STENCIL_INCREMENT,
    GUI_STENCIL_DECREMENT,
    GUI_NUM_STENCIL_STATES,
};

// Direct3D's factor for each of the GUI's blend factors 0 to 10 (0 blends nothing).
const D3D11_BLEND GUI_BLEND_FACTORS[GUI_NUM_FACTORS] = {
    D3D11_BLEND_ZERO,          D3D11_BLEND_ZERO,           D3D11_BLEND_ONE,
    D3D11_BLEND_SRC_COLOR,     D3D11_BLEND_INV_SRC_COLOR,  D3D11_BLEND_SRC_ALPHA,
    D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_DEST_COLOR,     D3D11_BLEND_INV_DEST_COLOR,
    D3D11_BLEND_DEST_ALPHA,    D3D11_BLEND_INV_DEST_ALPHA,
};

// The same for the alpha channel, where Direct3D takes no colour factor: a colour factor's
// alpha is the alpha factor of the same source.
const D3D11_BLEND GUI_ALPHA_FACTORS[GUI_NUM_FACTORS] = {
    D3D11_BLEND_ZERO,          D3D11_BLEND_ZERO,           D3D11_BLEND_ONE,
    D3D11_BLEND_SRC_ALPHA,     D3D11_BLEND_INV_SRC_ALPHA,  D3D11_BLEND_SRC_ALPHA,
    D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_DEST_ALPHA,     D3D11_BLEND_INV_DEST_ALPHA,
    D3D11_BLEND_DEST_ALPHA,    D3D11_BLEND_INV_DEST_ALPHA,
};

// The blend table has 16 * 11 * 11 = 1936 slots, filled only for the combinations in use. A null
// slot means the state is still to be made, which is also what lets drawing go on after a release.
struct GuiSharedStates {
    int guis = 0;
    ID3D11BlendState *blend[GUI_NUM_MASKS][GUI_NUM_FACTORS][GUI_NUM_FACTORS] = {};
    ID3D11DepthStencilState *depth_stencil[GUI_NUM_STENCIL_STATES] = {};

    void release() {
        for (auto &sources : blend) {
            for (auto &destinations : sources) {
                for (ID3D11BlendState *&state : destinations)
                    releaseObject(state);
            }
        }
        for (ID3D11DepthStencilState *&state : depth_stencil)
            releaseObject(state);
    }
};

GuiSharedStates &gui_states() {
    static GuiSharedStates states;
    return states;
}

// The arguments are table indices and must be in range already; apply_blend sees to that. Blending
// is on only when both factors are nonzero, otherwise the source replaces the target. Factors 5
// and 6 give source * alpha + target * (1 - alpha).
ID3D11BlendState *createGuiBlend(int mask, int src, int dest) {
    D3D11_BLEND_DESC desc = {};
    D3D11_RENDER_TARGET_BLEND_DESC &target = desc.RenderTarget[0];
    target.BlendEnable = src && dest;
    target.SrcBlend = GUI_BLEND_FACTORS[src];
    target.DestBlend = GUI_BLEND_FACTORS[dest];
    target.SrcBlendAlpha = GUI_ALPHA_FACTORS[src];
    target.DestBlendAlpha = GUI_ALPHA_FACTORS[dest];
    target.BlendOp = target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
    // The GUI's mask bits are Direct3D's write bits.
    target.RenderTargetWriteMask = UINT8(mask);
    ID3D11BlendState *state = nullptr;
    D3D11Ext::getDevice()->CreateBlendState(&desc, &state);
    return state;
}

// Makes all four states in one go. DepthEnable stays false from the zeroed description, so there
// is no depth test or write, but the depth function must still hold a valid value.
void createGuiStencilStates(ID3D11DepthStencilState *(&states)[GUI_NUM_STENCIL_STATES]) {
    const D3D11_STENCIL_OP passes[GUI_NUM_STENCIL_STATES] = {
        D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_INCR, D3D11_STENCIL_OP_DECR};
    for (int i = 0; i < GUI_NUM_STENCIL_STATES; i++) {
        D3D11_DEPTH_STENCIL_DESC desc = {};
        desc.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ZERO;
        desc.DepthFunc = D3D11_COMPARISON_ALWAYS;
        desc.StencilEnable = i != GUI_STENCIL_OFF;
        desc.StencilReadMask = desc.StencilWriteMask = 0xff;
        // The test passes where reference <= stored. With reference 1, the increment state raises
        // a stored 1 to 2 and leaves a stored 0 alone; a test with reference 2 then passes only
        // inside that overlap, and the decrement state with reference 2 takes it back to 1.
        desc.FrontFace = {D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, passes[i],
                          i == GUI_STENCIL_OFF ? D3D11_COMPARISON_ALWAYS : D3D11_COMPARISON_LESS_EQUAL};
        // Both faces get the same rules, so clipping doesn't depend on the winding of a quad.
        desc.BackFace = desc.FrontFace;
        D3D11Ext::getDevice()->CreateDepthStencilState(&desc, &states[i]);
    }
}

} // namespace

// The path is set before init so that it is in place when the base sets itself up; a null argument
// leaves the base's value.
D3D11Gui::D3D11Gui(const char *skin_path) : GuiBackEnd(D3D11Texture::USAGE_DYNAMIC) {
    if (skin_path)
        path = skin_path;
    init();
    gui_states().guis++;
}

D3D11Gui::~D3D11Gui() {
    if (--gui_states().guis == 0)
        gui_states().release();
}

int D3D11Gui::getNumStates() {
    int count = 0;
    for (auto &sources : gui_states().blend) {
        for (auto &destinations : sources) {
            for (ID3D11BlendState *state : destinations)
                count += state != nullptr;
        }
    }
    for (ID3D11DepthStencilState *state : gui_states().depth_stencil)
        count += state != nullptr;
    return count;
}

// The states go for every Gui, whatever the value of all, but the count of Guis stays, so the last
// destructor still does the final release.
void D3D11Gui::destroy(int all) {
    GuiBackEnd::destroy(all);
    gui_states().release();
}

Font *D3D11Gui::create_font(const char *name) {
    if (isTrueType(name))
        return new D3D11FontTTF(name);
    return new D3D11FontTexture(name);
}

// Every texture of this back end is a D3D11Texture; null leaves slot 0 without a view.
void D3D11Gui::bind_texture(Texture *texture) {
    if (texture) {
        static_cast<D3D11Texture *>(texture)->bindFragment(0);
    } else {
        // Binding an explicit null view keeps the previous texture from staying on the slot and
        // being sampled by an untextured draw.
        ID3D11ShaderResourceView *none = nullptr;
        D3D11Ext::getContext()->PSSetShaderResources(0, 1, &none);
    }
}

// The blend state of the current factors again, with the new mask.
void D3D11Gui::apply_buffer_mask(int) {
    apply_blend(getBlendSrc(), getBlendDest());
}

void D3D11Gui::apply_blend(int src, int dest) {
    // The three values index the table, so each is brought into range first. The mask keeps its
    // low four bits, one per colour channel, and a factor outside 0 to 10 becomes 0, which turns
    // blending off: (12, 6) is treated as (0, 6).
    const int mask = getBufferMask() & 15;
    src = src >= 0 && src < GUI_NUM_FACTORS ? src : 0;
    dest = dest >= 0 && dest < GUI_NUM_FACTORS ? dest : 0;
    ID3D11BlendState *&state = gui_states().blend[mask][src][dest];
    if (state == nullptr)
        state = createGuiBlend(mask, src, dest);
    // None of the factors in the tables reads the constant blend factor, so zeros do; the sample
    // mask lets every sample through.
    const float factor[4] = {};
    D3D11Ext::getContext()->OMSetBlendState(state, factor, 0xffffffffu);
}

// OMGetRenderTargets adds a reference to the view it returns, hence the Release. Without a bound
// view nothing is cleared. The depth value 1.0 has no effect, as only the stencil flag is given.
void D3D11Gui::clear_stencil() {
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    ID3D11DepthStencilView *depth = nullptr;
    context->OMGetRenderTargets(0, nullptr, &depth);
    if (depth) {
        context->ClearDepthStencilView(depth, D3D11_CLEAR_STENCIL, 1.0f, 0);
        depth->Release();
    }
}

void D3D11Gui::set_depth_stencil(int state, int reference) {
    ID3D11DepthStencilState *(&states)[GUI_NUM_STENCIL_STATES] = gui_states().depth_stencil;
    // The off state stands for all four, since they are created and released together.
    if (states[GUI_STENCIL_OFF] == nullptr)
        createGuiStencilStates(states);
    D3D11Ext::getContext()->OMSetDepthStencilState(states[state], UINT(reference));
}

// Switching off still passes the current level as reference, which has no effect while the stencil
// is disabled.
void D3D11Gui::switch_stencil(int on) {
    set_depth_stencil(on ? GUI_STENCIL_TEST : GUI_STENCIL_OFF, getStencilLevel());
}

void D3D11Gui::stencil_reference(int reference) {
    set_depth_stencil(GUI_STENCIL_TEST, reference);
}

void D3D11Gui::stencil_operation(StencilPass pass, int reference) {
    // Indexed by the pass, so this order has to follow the values of StencilPass.
    const int states[] = {GUI_STENCIL_TEST, GUI_STENCIL_INCREMENT, GUI_STENCIL_DECREMENT};
    set_depth_stencil(states[pass], reference);
}
