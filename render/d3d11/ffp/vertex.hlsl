// The fixed-function layer's vertex program: the position times the transform's four columns;
// texture coordinate and colour passed on.
cbuffer parameters { float4x4 transform; };
struct Varyings {
    float4 position : SV_POSITION;
    float4 texcoord : TEXCOORD0;
    float4 color : COLOR0;
};
Varyings main(float3 position : POSITION, float4 texcoord : TEXCOORD, float4 color : COLOR) {
    Varyings result;
    result.position = mul(transform, float4(position, 1));
    result.texcoord = texcoord;
    result.color = color;
    return result;
}
