// Particle quads in clip space: the texture coordinate in red and green, the age's high byte in
// blue.
#ifdef VERTEX
struct Varyings { float4 position : SV_POSITION; float4 colour : COLOR0; };
Varyings main(float4 position : POSITION, float4 texcoord : TEXCOORD0) {
    Varyings result;
    result.position = float4(position.xy, 0, 1);
    result.colour = float4(texcoord.xy, texcoord.w, 1);
    return result;
}
#endif
#ifdef FRAGMENT
float4 main(float4 position : SV_POSITION, float4 colour : COLOR0) : SV_TARGET { return colour; }
#endif
