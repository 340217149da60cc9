// Billboards spread from their centre by corner and size, coloured by depth and the texture
// coordinate, half translucent.
#ifdef VERTEX
struct Varyings { float4 position : SV_POSITION; float4 colour : COLOR0; };
Varyings main(float4 position : POSITION, float4 size : TEXCOORD0, float4 corner : TEXCOORD1) {
    Varyings result;
    result.position = float4(position.xy + (corner.xy - 0.5) * size.xy, 0, 1);
    result.colour = float4(position.z, 1 - position.z, corner.z, 0.5);
    return result;
}
#endif
#ifdef FRAGMENT
float4 main(float4 position : SV_POSITION, float4 colour : COLOR0) : SV_TARGET { return colour; }
#endif
