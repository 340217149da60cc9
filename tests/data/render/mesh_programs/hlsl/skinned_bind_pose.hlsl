// A skinned mesh in its bind pose, coloured by each vertex's bone positions, weights and
// tangent sign times the texture (the twin of skinned_bind_pose.glsl). Every input of the
// skinned layout is declared, in its order.
#ifdef VERTEX
struct Varyings {
    float4 position : SV_POSITION;
    float2 uv : TEXCOORD0;
    float4 colour : TEXCOORD1;
};
Varyings main(float2 position_xy : POSITION, float4 bones : TEXCOORD0, float4 weights : TEXCOORD1,
              float4 texcoord : TEXCOORD2, float4 normal_z : TEXCOORD3,
              float4 tangent : TEXCOORD4) {
    Varyings result;
    result.position = float4(position_xy, normal_z.w, 1);
    result.uv = texcoord.xy;
    result.colour = float4(weights.x * 0.5 + bones.y * 0.0625, weights.y + bones.z * 0.0625,
                           weights.z + weights.w + bones.w * 0.0625, 0.5 + tangent.w * 0.25);
    return result;
}
#endif
#ifdef FRAGMENT
Texture2D s_texture_0;
SamplerState s_sampler_0;
float4 main(float4 position : SV_POSITION, float2 uv : TEXCOORD0,
            float4 colour : TEXCOORD1) : SV_TARGET {
    return colour * s_texture_0.Sample(s_sampler_0, uv);
}
#endif
