// Grass blades spread from their position by corner and size, coloured by the normal's x, the
// direction's y and the texture byte.
#ifdef VERTEX
struct Varyings { float4 position : SV_POSITION; float4 colour : COLOR0; };
Varyings main(float4 position : POSITION, float4 normal : TEXCOORD0, float4 direction : TEXCOORD1,
              float4 corner : TEXCOORD2) {
    Varyings result;
    result.position = float4(position.xy + (corner.xy - 0.5) * position.w, 0, 1);
    result.colour = float4(normal.x, direction.y, corner.w, 1);
    return result;
}
#endif
#ifdef FRAGMENT
float4 main(float4 position : SV_POSITION, float4 colour : COLOR0) : SV_TARGET { return colour; }
#endif
