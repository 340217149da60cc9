/* The screen triangle of the post passes: the engine's own program of each back end. */

#ifdef OPENGL
	#include <core/shaders/screen.vert>
#elif DIRECT3D9
float4x4 s_projection;

struct ScreenVaryings {
	float4 position : POSITION;
	float2 s_texcoord_0 : TEXCOORD0;
};

ScreenVaryings main(float4 s_attribute_0 : POSITION0, float4 s_attribute_1 : TEXCOORD0) {
	ScreenVaryings output;
	output.position = mul(s_projection, float4(s_attribute_0.xy, 0.0, 1.0));
	output.s_texcoord_0 = s_attribute_1.xy;
	return output;
}
#else
	#define VERTEX
	#include <core/shaders/hlsl/screen.vert>
#endif
