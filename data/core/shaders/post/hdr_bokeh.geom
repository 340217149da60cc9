/* Bokeh, the geometry stage: each block that carries light becomes a square around its place,
 * the disc inside it left to the fragment stage; blocks without light make nothing.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef GEOMETRY
		#define GEOMETRY
	#endif
	#include <core/shaders/hlsl/post/hdr_bokeh.geom>
#else

##version 150

layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

in vec4 s_bokeh_light[];
in vec2 s_bokeh_extent[];

out vec2 s_texcoord_0;
flat out vec4 s_bokeh_color;

void main() {
	vec4 light = s_bokeh_light[0];
	vec2 extent = s_bokeh_extent[0];
	if (max(max(light.r, light.g), light.b) <= 0.0)
		return;
	for (int i = 0; i < 4; i++) {
		vec2 corner = vec2(float(i & 1), float(i >> 1)) * 2.0 - 1.0;
		gl_Position = vec4(gl_in[0].gl_Position.xy + corner * extent, 0.0, 1.0);
		s_texcoord_0 = corner;
		s_bokeh_color = light;
		EmitVertex();
	}
	EndPrimitive();
}

#endif
