/* Mesh surfaces in the ambient pass: the ambient colour on the surface colour. Every light,
 * the main world light included, is added by its own light pass (or the deferred lights'
 * buffer), where its shadows are read; adding the world light here as well would light the
 * surface twice, once without its shadows.
 *
 * With OPAQUE the surface is the one the deferred buffers hold at its pixel: the screen-space
 * occlusion darkens its ambient light and the deferred lights' buffer is added. With REFLECTION
 * the cube of its surroundings is added along the reflected view. The surface colour is as
 * common/surface.glsl tells; its alpha is the pass's alpha.
 *
 * s_texture_0: diffuse; s_texture_1: deferred ambient occlusion; s_texture_2: deferred light;
 * s_texture_3: reflection (cube, world axes).
 */

##version 150

#include <core/shaders/common/surface.glsl>

#ifdef OPAQUE
	uniform sampler2D s_texture_1;
	uniform sampler2D s_texture_2;
	uniform vec4 s_viewport;
#endif
#ifdef REFLECTION
	uniform samplerCube s_texture_3;
	uniform mat4 s_imodelview;
#endif

uniform vec4 s_ambient_color;

out vec4 s_frag_color;

void main() {
	vec4 albedo = surfaceColor();
	vec3 ambient = s_ambient_color.rgb;
	vec3 color = vec3(0.0);
	#ifdef OPAQUE
		vec2 screen = gl_FragCoord.xy * s_viewport.zw;
		ambient *= texture(s_texture_1, screen).r;
		color += texture(s_texture_2, screen).rgb;
	#endif
	color += albedo.rgb * ambient;
	#ifdef REFLECTION
		vec3 reflected = reflect(normalize(s_texcoord_1), normalize(s_texcoord_2));
		color += texture(s_texture_3, mat3(s_imodelview) * reflected).rgb;
	#endif
	s_frag_color = vec4(color, albedo.a);
}
