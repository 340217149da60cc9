// Two halves: the lower half's alpha times t.z plus t.w weighs the upper half against it.
Texture2D s_texture_0 : register(t0);
SamplerState s_sampler_0 : register(s0);
struct Targets { float4 color0 : SV_TARGET0; float4 color1 : SV_TARGET1; };
Targets main(float4 position : SV_POSITION, float4 t : TEXCOORD0, float4 c : COLOR0) {
    float4 a = s_texture_0.Sample(s_sampler_0, t.xy);
    float4 b = s_texture_0.Sample(s_sampler_0, t.xy + float2(0, 0.5));
    float w = clamp(b.a * t.z + t.w, 0, 1);
    float4 result = float4(b.rgb + w * (a.rgb - b.rgb), a.a) * c;
    Targets targets;
    targets.color0 = result;
    targets.color1 = result;
    return targets;
}
