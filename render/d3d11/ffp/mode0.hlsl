// Texture times colour.
Texture2D s_texture_0 : register(t0);
SamplerState s_sampler_0 : register(s0);
struct Targets { float4 color0 : SV_TARGET0; float4 color1 : SV_TARGET1; };
Targets main(float4 position : SV_POSITION, float4 t : TEXCOORD0, float4 c : COLOR0) {
    float4 result = s_texture_0.Sample(s_sampler_0, t.xy) * c;
    Targets targets;
    targets.color0 = result;
    targets.color1 = result;
    return targets;
}
