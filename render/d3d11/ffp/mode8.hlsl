// Radial lookup: twice the distance from (t.z, 0.5) samples row 0.5, mixed by t.w.
Texture2D s_texture_0 : register(t0);
SamplerState s_sampler_0 : register(s0);
struct Targets { float4 color0 : SV_TARGET0; float4 color1 : SV_TARGET1; };
Targets main(float4 position : SV_POSITION, float4 t : TEXCOORD0, float4 c : COLOR0) {
    float4 a = s_texture_0.Sample(s_sampler_0, t.xy);
    float r = 2 * length(t.xy - float2(t.z, 0.5));
    float4 b = s_texture_0.Sample(s_sampler_0, float2(r, 0.5));
    float4 result = (a + t.w * (b - a)) * c;
    Targets targets;
    targets.color0 = result;
    targets.color1 = result;
    return targets;
}
