/* The vertex stage of omni volumes, for Direct3D, as volume/omni.vert: the halos come in camera
 * space. Attribute 0: position; 1: the point the vertex glows from; 2: intensity and radius.
 */

#ifdef VERTEX

#include <core/shaders/hlsl/volume/varyings.hlsl>

float4x4 s_projection;

VolumeVaryings main(float4 s_attribute_0 : POSITION0, float4 s_attribute_1 : TEXCOORD0,
		float4 s_attribute_2 : TEXCOORD1) {
	VolumeVaryings output;
	output.position = mul(s_projection, float4(s_attribute_0.xyz, 1.0));
	output.s_texcoord_0 = float4(s_attribute_0.xyz, 0.0);
	output.s_texcoord_1 = s_attribute_1.xyz;
	output.s_texcoord_2 = s_attribute_2.xy;
	return output;
}

#endif
