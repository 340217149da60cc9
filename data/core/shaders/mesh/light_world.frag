/* A world light added over mesh surfaces, as the deferred world light adds it: parallel light
 * along its direction, with no falloff. With SHADOW its split shadow map (common/shadow.glsl)
 * darkens what it hides towards the shadow ambient, and its translucent atlas filters the light
 * where a split holds the point. The surface colour is as common/surface.glsl tells; its alpha
 * is the pass's alpha.
 *
 * s_texture_2: translucent colour; s_texture_3: shadow depth; for a terrain
 * elsewhere (common/units.glsl).
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/mesh/light_world.frag>
#else

##version 150

#include <core/shaders/common/surface.glsl>
#include <core/shaders/common/lighting.glsl>
#include <core/shaders/common/units.glsl>

uniform sampler2D LIGHT_COLOR;

uniform vec3 s_light_direction;
uniform vec4 s_light_color;
uniform vec3 s_material_shading;

#ifdef SHADOW
	#include <core/shaders/common/shadow.glsl>
	uniform sampler2DShadow LIGHT_DEPTH;
#endif

out vec4 s_frag_color;

void main() {
	vec3 position = s_texcoord_1;
	vec4 albedo = surfaceColor();
	vec3 light = s_light_color.rgb;
	#ifdef SHADOW
		vec4 coord = shadowWorldCoord(position);
		if (coord.x >= 0.0)
			light *= texture(LIGHT_COLOR, coord.xy).rgb;
		light *= shadowWorld(LIGHT_DEPTH, coord);
	#endif
	vec3 color = lighting(albedo.rgb, surfaceNormal(), normalize(s_light_direction), normalize(-position),
		s_material_shading);
	s_frag_color = vec4(color * light, albedo.a);
}

#endif
