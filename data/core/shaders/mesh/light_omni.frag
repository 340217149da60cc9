/* An omni light added over mesh surfaces, as the deferred omni light adds it: an ellipsoid of
 * radii r around the light, in the light's own axes, fading as 1 - |d / r|^2 / attenuation. Its
 * image is read along the light's own axes too, from the light towards the point, the
 * translucent colour in world axes.
 * With SHADOW its shadow map (common/shadow.glsl) darkens what it hides towards the shadow
 * ambient. The surface colour is as common/surface.glsl tells; its alpha is the pass's alpha.
 *
 * s_texture_1: light image (cube); s_texture_2: translucent colour (cube); s_texture_3: shadow
 * depth (for a terrain elsewhere, common/units.glsl).
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/mesh/light_omni.frag>
#else

##version 150

#include <core/shaders/common/surface.glsl>
#include <core/shaders/common/lighting.glsl>
#include <core/shaders/common/units.glsl>

uniform samplerCube LIGHT_IMAGE;
uniform samplerCube LIGHT_COLOR;

uniform vec3 s_light_position;
uniform vec4 s_light_color;
uniform vec4 s_light_iradius;
uniform mat4 s_light_transform;
uniform vec3 s_material_shading;

#ifdef SHADOW
	#include <core/shaders/common/shadow.glsl>
	uniform OMNI_SHADOW_SAMPLER LIGHT_DEPTH;
#endif

out vec4 s_frag_color;

void main() {
	vec3 position = s_texcoord_1;
	vec3 direction = s_light_position - position;
	vec3 local = transpose(mat3(s_light_transform)) * -direction;
	vec3 offset = local * s_light_iradius.xyz;
	float falloff = lightFalloff(offset * s_light_iradius.w, offset);
	vec4 albedo = surfaceColor();
	vec3 world = mat3(s_imodelview) * -direction;
	vec3 light = s_light_color.rgb * texture(LIGHT_IMAGE, local).rgb * texture(LIGHT_COLOR, world).rgb * falloff;
	#ifdef SHADOW
		light *= shadowOmni(LIGHT_DEPTH, mat3(s_imodelview) * (position - s_light_shadow_offset));
	#endif
	vec3 color = lighting(albedo.rgb, surfaceNormal(), normalize(direction), normalize(-position),
		s_material_shading);
	s_frag_color = vec4(color * light, albedo.a);
}

#endif
