/* The colour of water, blended over what lies behind it.
 *
 * The surface: the water's colour ("water_color": rgb, and its opacity seen straight down in
 * a) in the render's ambient light and, with USE_ENVIRONMENT, the environment's light along its
 * normal (common/environment.glsl); towards grazing views it turns into a mirror by Schlick's
 * approximation of Fresnel's term for water, F = 0.02 + 0.98 (1 - n.v)^5, reflecting the
 * environment's light along the reflected view (none without USE_ENVIRONMENT) and growing opaque
 * with it: alpha = a + (1 - a) F.
 *
 * With VOLUME, the view below the water: the underwater fog ("water_fog_color": rgb, and in a
 * its density, the part of the light that a unit of water takes away being 1 - e^-density) over
 * the length of water that the view ray crosses from the volume's polygon (the near plane under
 * the water, or the surface seen from above) to the scene's surface in the deferred depth
 * buffer (s_texture_0; where nothing was drawn, the far clip distance).
 *
 * Spacers take the water away inside them (common/spacer.glsl).
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/water/water.frag>
#else

##version 150

#include <core/shaders/common/spacer.glsl>

#ifdef VOLUME
	#include <core/shaders/common/deferred.glsl>
	uniform DEFERRED_SAMPLER s_texture_0;
	uniform vec4 s_viewport;
	uniform vec4 s_depth_range;
	uniform vec4 water_fog_color;
#else
	#include <core/shaders/common/environment.glsl>
	uniform mat4 s_imodelview;
	uniform vec4 s_ambient_color;
	uniform vec4 water_color;
#endif

in vec4 s_texcoord_0;
in vec3 s_texcoord_1;
in vec3 s_texcoord_2;

out vec4 s_frag_color;

#ifdef VOLUME
	// The length of the view ray in the water behind the polygon's point.
	float waterDepth() {
		float depth = deferredDepth(s_texture_0, gl_FragCoord.xy * s_viewport.zw) * s_depth_range.y;
		if (depth <= 0.0)
			depth = s_depth_range.y;
		float entry = -s_texcoord_1.z;
		return max(depth - entry, 0.0) * length(s_texcoord_1) / max(entry, 1e-6);
	}

	vec4 waterColor() {
		float taken = 1.0 - exp(-water_fog_color.a * waterDepth());
		return vec4(water_fog_color.rgb, taken);
	}
#else
	vec4 waterColor() {
		vec3 normal = normalize(s_texcoord_2);
		vec3 view = normalize(s_texcoord_1);
		// Seen from below, the surface faces the other way.
		if (dot(normal, view) > 0.0)
			normal = -normal;
		float facing = 1.0 - max(dot(normal, -view), 0.0);
		float fresnel = 0.02 + 0.98 * pow(facing, 5.0);
		mat3 world = mat3(s_imodelview);
		vec3 ambient = s_ambient_color.rgb + environmentLight(world * normal);
		vec3 reflected = environmentLight(world * reflect(view, normal));
		vec3 color = mix(water_color.rgb * ambient, reflected, fresnel);
		return vec4(color, water_color.a + (1.0 - water_color.a) * fresnel);
	}
#endif

void main() {
	vec4 color = waterColor();
	color.a *= spacerVisibility(s_texcoord_1);
	s_frag_color = color;
}

#endif
