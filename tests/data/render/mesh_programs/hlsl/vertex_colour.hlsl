// A dynamic mesh of positions (attribute 0) and colours (attribute 1) drawn as they are (the
// twin of vertex_colour.glsl).
#ifdef VERTEX
struct Varyings { float4 position : SV_POSITION; float4 shade : TEXCOORD0; };
Varyings main(float3 position : POSITION, float4 colour : TEXCOORD0) {
    Varyings result;
    result.position = float4(position, 1);
    result.shade = colour;
    return result;
}
#endif
#ifdef FRAGMENT
float4 main(float4 position : SV_POSITION, float4 shade : TEXCOORD0) : SV_TARGET {
    return shade;
}
#endif
