/* One light on a surface, as every light program adds it, deferred or forward: Lambert's
 * diffuse term on the surface colour and Phong's specular term, both scaled by "shading" (diffuse
 * scale, specular scale, specular power): the light's and the material's in a forward pass, the
 * light's over the deferred buffers with its power times the surface's kept there
 * (common/deferred.glsl). l points from the surface to the light, view from the surface to the
 * camera; all three are unit vectors.
 *
 * The deferred lights add light, not lit colour, to the deferred light buffer:
 * half the diffuse light in rgb and a quarter of the specular light's luminance in alpha. Each
 * surface's ambient pass then weighs them by its own material, as common/deferred.glsl tells, so
 * that a deferred surface shows its material's diffuse and specular scales as a forward one does.
 *
 * A material that defines PHONG_RIM (with its "phong_rim_width" and "phong_rim_scale") adds,
 * under USE_PHONG_RIM, a rim of light along its outline: where the surface turns away from the
 * viewer by more than 1 - width (s_material_phong_rim.x, in terms of 1 - n.v), the light's
 * diffuse term wraps round it, rising from 0 to "phong_rim_scale" (s_material_phong_rim.y) at
 * the outline itself.
 *
 * A material that defines ANISOTROPY (with its "anisotropy_angle" and "anisotropy_scale") takes
 * its highlight from Blinn's half vector h between the light and the view instead, in the
 * surface's texture axes (common/surface.glsl; meshes and decal pieces, whose vertices carry
 * tangents, in the forward light passes only, as the deferred buffers keep no tangents): the part of h along the surface is scaled by the symmetric matrix
 * s_material_anisotropy (rows xy and zw), which shrinks the highlight by the scale across the
 * angle's direction and widens it by the scale along it, and the specular term is the cosine
 * between the normal and that scaled h to the power.
 *
 * The fall-off of a light over its range: scaled is the light's offset to the point over its
 * radius and over the square root of its attenuation, so the light fades as 1 - |scaled|^2;
 * offset is the same over the radius alone. With SHOW_LIGHTS the light shows its whole area at
 * full strength instead: 1 inside its radius, 0 outside.
 */

#if defined(PHONG_RIM) && defined(USE_PHONG_RIM)
	#define LIGHTING_RIM
	uniform vec2 s_material_phong_rim;
#endif

#ifdef ANISOTROPY
	uniform vec4 s_material_anisotropy;

	float lightingHighlight(vec3 normal, vec3 l, vec3 view) {
		vec3 h = normalize(l + view);
		vec2 along = h * surfaceTangents();
		vec3 scaled = vec3(mat2(s_material_anisotropy.xy, s_material_anisotropy.zw) * along, dot(normal, h));
		return max(scaled.z * inversesqrt(max(dot(scaled, scaled), 1e-20)), 0.0);
	}
#else
	float lightingHighlight(vec3 normal, vec3 l, vec3 view) {
		return max(dot(reflect(-l, normal), view), 0.0);
	}
#endif

// The diffuse and the specular term.
vec2 lightingTerms(vec3 normal, vec3 l, vec3 view, vec3 shading) {
	float diffuse = max(dot(normal, l), 0.0) * shading.x;
	float specular = pow(lightingHighlight(normal, l, view), shading.z) * shading.y;
	#ifdef LIGHTING_RIM
		float edge = 1.0 - max(dot(normal, view), 0.0);
		float rim = clamp((edge - s_material_phong_rim.x) / (1.0 - s_material_phong_rim.x), 0.0, 1.0);
		diffuse += rim * s_material_phong_rim.y * shading.x;
	#endif
	return vec2(diffuse, specular);
}

vec3 lighting(vec3 albedo, vec3 normal, vec3 l, vec3 view, vec3 shading) {
	vec2 terms = lightingTerms(normal, l, view, shading);
	return albedo * terms.x + terms.y;
}

float lightFalloff(vec3 scaled, vec3 offset) {
	#ifdef SHOW_LIGHTS
		return step(dot(offset, offset), 1.0);
	#else
		return clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);
	#endif
}
