/* The vertex stage of box volumes, for Direct3D, as volume/box.vert: the polygons come in
 * camera space (attribute 0; the entry and exit points of attributes 1 and 2 are not read).
 */

#ifdef VERTEX

#include <core/shaders/hlsl/volume/varyings.hlsl>

float4x4 s_projection;

VolumeVaryings main(float4 s_attribute_0 : POSITION0) {
	VolumeVaryings output = (VolumeVaryings)0;
	output.position = mul(s_projection, float4(s_attribute_0.xyz, 1.0));
	output.s_texcoord_0 = float4(s_attribute_0.xyz, 0.0);
	return output;
}

#endif
