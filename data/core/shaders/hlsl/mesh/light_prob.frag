/* The light probe's light over mesh surfaces, for Direct3D, as mesh/light_prob.frag: the
 * probe's nine coefficients (s_light_environment) evaluated along the surface's normal in world
 * axes, on the surface colour.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/surface.hlsl>

float4 s_light_environment[9];

// The light along the world direction d, from the coefficients.
float3 environmentLight(float3 d) {
	float basis[9] = {0.282095, 0.488603 * d.y, 0.488603 * d.z, 0.488603 * d.x,
		1.092548 * d.x * d.y, 1.092548 * d.y * d.z, 0.315392 * (3.0 * d.z * d.z - 1.0),
		1.092548 * d.x * d.z, 0.546274 * (d.x * d.x - d.y * d.y)};
	float3 light = 0.0;
	for (int k = 0; k < 9; k++)
		light += s_light_environment[k].rgb * basis[k];
	return max(light, 0.0);
}

float4 main(SurfaceVaryings input) : SV_TARGET {
	float3 world_normal = normalize(mul((float3x3)s_imodelview, surfaceNormal(input)));
	float4 albedo = surfaceColor(input);
	return float4(albedo.rgb * environmentLight(world_normal), albedo.a);
}

#endif
