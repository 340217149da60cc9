/* The vertex stage of projected volumes, for Direct3D, as volume/proj.vert: the slices come in
 * camera space. Attribute 0: position and the distance fade in w; attribute 1: the slice's
 * texture coordinates, the part of the beam behind it and its half size.
 */

#ifdef VERTEX

#include <core/shaders/hlsl/volume/varyings.hlsl>

float4x4 s_projection;

VolumeVaryings main(float4 s_attribute_0 : POSITION0, float4 s_attribute_1 : TEXCOORD0) {
	VolumeVaryings output = (VolumeVaryings)0;
	output.position = mul(s_projection, float4(s_attribute_0.xyz, 1.0));
	output.s_texcoord_0 = float4(s_attribute_1.xyz, s_attribute_0.w);
	return output;
}

#endif
