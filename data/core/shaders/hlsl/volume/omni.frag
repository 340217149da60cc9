/* Omni volumes, for Direct3D, as volume/omni.frag: a glow of "volume_color" around the
 * rectangle, the intensity times (1 - r / radius)^2 at the distance r from the glow's point,
 * premultiplied, its strength in alpha.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/volume/varyings.hlsl>

float4 volume_color;

float4 main(VolumeVaryings input) : SV_TARGET {
	float reach = saturate(1.0 - distance(input.s_texcoord_0.xyz, input.s_texcoord_1) /
		max(input.s_texcoord_2.y, 1e-6));
	float glow = input.s_texcoord_2.x * reach * reach * volume_color.a;
	return float4(volume_color.rgb * glow, glow);
}

#endif
