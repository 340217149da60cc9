/* An omni light added over the deferred buffers: an ellipsoid of radii r around the light, in
 * the light's own axes, fading as 1 - |d / r|^2 / attenuation. Its image is read along the
 * light's own axes too, from the light towards the point, the translucent colour in world axes.
 * With SHADOW its shadow map darkens what it hides towards the shadow ambient.
 *
 * The deferred buffers and the shadow map are read as common/deferred.glsl and
 * common/shadow.glsl tell.
 *
 * s_texture_0: depth; s_texture_1: colour (not read: the light buffer takes light alone);
 * s_texture_2: normal; s_texture_3: light image (cube); s_texture_4: translucent colour (cube);
 * s_texture_5: shadow depth.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/lights/omni.frag>
#else

##version 150

#include <core/shaders/common/deferred.glsl>
#include <core/shaders/common/lighting.glsl>

uniform DEFERRED_SAMPLER s_texture_0;
uniform DEFERRED_SAMPLER s_texture_2;
uniform samplerCube s_texture_3;
uniform samplerCube s_texture_4;

uniform vec4 projection;
uniform vec4 s_depth_range;
uniform mat4 s_imodelview;
uniform vec3 s_light_position;
uniform vec4 s_light_color;
uniform vec4 s_light_iradius;
uniform mat4 s_light_transform;
uniform vec3 s_material_shading;

#ifdef SHADOW
	#include <core/shaders/common/shadow.glsl>
	uniform OMNI_SHADOW_SAMPLER s_texture_5;
#endif

in vec2 s_texcoord_0;

out vec4 s_frag_color;

// The light at one sample of the pixel.
vec4 sampleLight(int index) {
	float depth = deferredDepth(s_texture_0, s_texcoord_0, index) * s_depth_range.y;
	vec3 position = deferredPosition(projection, s_texcoord_0, depth);
	vec3 normal = deferredNormal(s_texture_2, s_texcoord_0, index);
	vec3 direction = s_light_position - position;
	vec3 local = transpose(mat3(s_light_transform)) * -direction;
	vec3 offset = local * s_light_iradius.xyz;
	float falloff = lightFalloff(offset * s_light_iradius.w, offset);
	vec3 world = mat3(s_imodelview) * -direction;
	vec3 light = s_light_color.rgb * texture(s_texture_3, local).rgb * texture(s_texture_4, world).rgb * falloff;
	#ifdef SHADOW
		light *= shadowOmni(s_texture_5, mat3(s_imodelview) * (position - s_light_shadow_offset));
	#endif
	vec3 shading = deferredShading(s_texture_2, s_texcoord_0, index, s_material_shading);
	vec2 terms = lightingTerms(normal, normalize(direction), normalize(-position), shading);
	return deferredLightEncode(light * terms.x, light * terms.y);
}

void main() {
	s_frag_color = vec4(0.0);
	for (int i = 0; i < DEFERRED_SAMPLES; i++)
		s_frag_color += sampleLight(i) / float(DEFERRED_SAMPLES);
}

#endif
