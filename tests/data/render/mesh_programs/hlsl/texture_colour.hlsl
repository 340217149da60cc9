// A static mesh's vertices moved by the rows of a transform, drawn as colour times texture
// (the twin of texture_colour.glsl).
#ifdef VERTEX
cbuffer transform { float4 row_x; float4 row_y; float4 row_z; float4 row_w; };
struct Varyings { float4 position : SV_POSITION; float2 uv : TEXCOORD0; };
Varyings main(float2 position_xy : POSITION, float4 texcoord : TEXCOORD0,
              float4 normal_z : TEXCOORD1) {
    float4 position = float4(position_xy, normal_z.w, 1);
    Varyings result;
    result.position = float4(dot(row_x, position), dot(row_y, position), dot(row_z, position),
                             dot(row_w, position));
    result.uv = texcoord.xy;
    return result;
}
#endif
#ifdef FRAGMENT
cbuffer parameters { float4 colour; };
Texture2D s_texture_0;
SamplerState s_sampler_0;
float4 main(float4 position : SV_POSITION, float2 uv : TEXCOORD0) : SV_TARGET {
    return colour * s_texture_0.Sample(s_sampler_0, uv);
}
#endif
