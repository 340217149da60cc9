// A static mesh's normal and tangent as its colour: red and green from the normal's x and y,
// blue from the tangent's x, alpha from the tangent's handedness (the twin of
// normal_tangent.glsl). The inputs are declared in the order of the layout, texture
// coordinates included: Wine matches them to the layout's elements by their register.
#ifdef VERTEX
cbuffer transform { float4 row_x; float4 row_y; float4 row_z; float4 row_w; };
struct Varyings { float4 position : SV_POSITION; float4 shade : TEXCOORD0; };
Varyings main(float2 position_xy : POSITION, float4 texcoord : TEXCOORD0,
              float4 normal_z : TEXCOORD1, float4 tangent : TEXCOORD2) {
    float4 position = float4(position_xy, normal_z.w, 1);
    Varyings result;
    result.position = float4(dot(row_x, position), dot(row_y, position), dot(row_z, position),
                             dot(row_w, position));
    result.shade = float4(normal_z.xy, tangent.xw) * 0.5 + 0.5;
    return result;
}
#endif
#ifdef FRAGMENT
float4 main(float4 position : SV_POSITION, float4 shade : TEXCOORD0) : SV_TARGET {
    return shade;
}
#endif
