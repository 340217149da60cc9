/* The sky's colour, for Direct3D, as sky/sky.frag: the horizon's blended into the zenith's by
 * the direction's elevation.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/sky/varyings.hlsl>

float4 sky_horizon_color;
float4 sky_zenith_color;

float4 main(SkyVaryings input) : SV_TARGET {
	float elevation = saturate(normalize(input.s_texcoord_0).z);
	return lerp(sky_horizon_color, sky_zenith_color, elevation);
}

#endif
