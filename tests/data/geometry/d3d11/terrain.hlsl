// Terrain vertices: column and row placed by grid (scale x, y; offset x, y), the height over
// 0..65535 in red and the fourth value in green.
#ifdef VERTEX
cbuffer parameters { float4 grid; };
struct Varyings { float4 position : SV_POSITION; float4 colour : COLOR0; };
Varyings main(uint4 attribute : POSITION) {
    float4 value = float4(attribute);
    Varyings result;
    result.position = float4(value.xy * grid.xy + grid.zw, 0, 1);
    result.colour = float4(value.z / 65535.0, value.w, 0.5, 1);
    return result;
}
#endif
#ifdef FRAGMENT
float4 main(float4 position : SV_POSITION, float4 colour : COLOR0) : SV_TARGET { return colour; }
#endif
