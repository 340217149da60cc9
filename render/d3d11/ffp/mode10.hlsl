// YUV to RGB: the texture holds Y, U, V and alpha.
Texture2D s_texture_0 : register(t0);
SamplerState s_sampler_0 : register(s0);
struct Targets { float4 color0 : SV_TARGET0; float4 color1 : SV_TARGET1; };
Targets main(float4 position : SV_POSITION, float4 t : TEXCOORD0, float4 c : COLOR0) {
    float4 a = s_texture_0.Sample(s_sampler_0, t.xy);
    float3 rgb = float3(1.596 * a.z - 0.872, 0.534 - 0.813 * a.z - 0.392 * a.y,
                        2.017 * a.y - 1.083) + 1.164 * a.x;
    float4 result = float4(rgb, a.a) * c;
    Targets targets;
    targets.color0 = result;
    targets.color1 = result;
    return targets;
}
