/* One light on a surface, for Direct3D, as common/lighting.glsl tells: Lambert's diffuse and
 * Phong's specular term scaled by "shading" (diffuse scale, specular scale, specular power);
 * under USE_PHONG_RIM a material's PHONG_RIM wraps the diffuse term round its outline; with
 * ANISOTROPY the highlight comes from Blinn's half vector scaled along the surface's texture
 * axes by s_material_anisotropy. The fall-off over a light's range is 1 - |scaled|^2, or its
 * whole area at full strength under SHOW_LIGHTS.
 */

#if defined(PHONG_RIM) && defined(USE_PHONG_RIM)
	#define LIGHTING_RIM
	float2 s_material_phong_rim;
#endif

#ifdef ANISOTROPY
	float4 s_material_anisotropy;

	float lightingHighlight(SurfaceVaryings input, float3 normal, float3 l, float3 view) {
		float3 h = normalize(l + view);
		float2 along = mul(surfaceTangents(input), h);
		// Its columns written as rows, so the coordinates go on the left.
		float2x2 scale = float2x2(s_material_anisotropy.xy, s_material_anisotropy.zw);
		float3 scaled = float3(mul(along, scale), dot(normal, h));
		return max(scaled.z * rsqrt(max(dot(scaled, scaled), 1e-20)), 0.0);
	}
#else
	float lightingHighlight(SurfaceVaryings input, float3 normal, float3 l, float3 view) {
		return max(dot(reflect(-l, normal), view), 0.0);
	}
#endif

// The diffuse and the specular term.
float2 lightingTerms(SurfaceVaryings input, float3 normal, float3 l, float3 view, float3 shading) {
	float diffuse = max(dot(normal, l), 0.0) * shading.x;
	float specular = pow(lightingHighlight(input, normal, l, view), shading.z) * shading.y;
	#ifdef LIGHTING_RIM
		float edge = 1.0 - max(dot(normal, view), 0.0);
		float rim = saturate((edge - s_material_phong_rim.x) / (1.0 - s_material_phong_rim.x));
		diffuse += rim * s_material_phong_rim.y * shading.x;
	#endif
	return float2(diffuse, specular);
}

float3 lighting(SurfaceVaryings input, float3 albedo, float3 normal, float3 l, float3 view, float3 shading) {
	float2 terms = lightingTerms(input, normal, l, view, shading);
	return albedo * terms.x + terms.y;
}

float lightFalloff(float3 scaled, float3 offset) {
	#ifdef SHOW_LIGHTS
		return step(dot(offset, offset), 1.0);
	#else
		return saturate(1.0 - dot(scaled, scaled));
	#endif
}
