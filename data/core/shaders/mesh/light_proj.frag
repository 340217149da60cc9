/* A projected light added over mesh surfaces, as the deferred projected light adds it: its
 * image is thrown through the light's frustum and fades with distance as
 * 1 - (d / r)^2 / attenuation. With SHADOW its shadow map (common/shadow.glsl) darkens what it
 * hides towards the shadow ambient. The light's projection carries camera space to its texture
 * space. The surface colour is as common/surface.glsl tells; its alpha is the pass's alpha.
 *
 * s_texture_1: light image; s_texture_2: translucent colour; s_texture_3: shadow depth; for a
 * terrain elsewhere (common/units.glsl).
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/mesh/light_proj.frag>
#else

##version 150

#include <core/shaders/common/surface.glsl>
#include <core/shaders/common/lighting.glsl>
#include <core/shaders/common/units.glsl>

uniform sampler2D LIGHT_IMAGE;
uniform sampler2D LIGHT_COLOR;

uniform vec3 s_light_position;
uniform vec4 s_light_color;
uniform vec4 s_light_iradius;
uniform mat4 s_light_projection;
uniform vec3 s_material_shading;

#ifdef SHADOW
	#include <core/shaders/common/shadow.glsl>
	uniform sampler2DShadow LIGHT_DEPTH;
#endif

out vec4 s_frag_color;

void main() {
	vec3 position = s_texcoord_1;
	vec4 coord = s_light_projection * vec4(position, 1.0);
	coord.xyz /= coord.w;
	// Only what lies in front of the light and inside its frustum is lit.
	vec3 inside = step(vec3(0.0), coord.xyz) * step(coord.xyz, vec3(1.0));
	float frustum = inside.x * inside.y * inside.z * step(0.0, coord.w);
	vec3 direction = s_light_position - position;
	vec3 offset = direction * s_light_iradius.x;
	float falloff = lightFalloff(offset * s_light_iradius.w, offset) * frustum;
	vec4 albedo = surfaceColor();
	vec3 light = s_light_color.rgb * texture(LIGHT_IMAGE, coord.xy).rgb * texture(LIGHT_COLOR, coord.xy).rgb * falloff;
	#ifdef SHADOW
		light *= shadowProj(LIGHT_DEPTH, position);
	#endif
	vec3 color = lighting(albedo.rgb, surfaceNormal(), normalize(direction), normalize(-position),
		s_material_shading);
	s_frag_color = vec4(color * light, albedo.a);
}

#endif
