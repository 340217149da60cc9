/* The light probes around a mesh surface added over it: the probes' second-order lighting
 * coefficients, blended for this surface, evaluated at its world normal on the surface colour.
 * The surface colour is as common/surface.glsl tells; its alpha is the pass's alpha.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/mesh/light_prob.frag>
#else

##version 150

#include <core/shaders/common/surface.glsl>

uniform vec4 s_light_environment[9];

out vec4 s_frag_color;

// The light along the world direction d, from the coefficients.
vec3 environmentLight(vec3 d) {
	float basis[9] = float[9](0.282095, 0.488603 * d.y, 0.488603 * d.z, 0.488603 * d.x,
		1.092548 * d.x * d.y, 1.092548 * d.y * d.z, 0.315392 * (3.0 * d.z * d.z - 1.0),
		1.092548 * d.x * d.z, 0.546274 * (d.x * d.x - d.y * d.y));
	vec3 light = vec3(0.0);
	for (int k = 0; k < 9; k++)
		light += s_light_environment[k].rgb * basis[k];
	return max(light, vec3(0.0));
}

void main() {
	vec3 world_normal = normalize(mat3(s_imodelview) * surfaceNormal());
	vec4 albedo = surfaceColor();
	s_frag_color = vec4(albedo.rgb * environmentLight(world_normal), albedo.a);
}

#endif
