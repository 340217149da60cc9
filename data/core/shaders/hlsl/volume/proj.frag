/* Projected volumes, for Direct3D, as volume/proj.frag: each slice a soft disc of
 * "volume_color" (with DIFFUSE the diffuse texture on unit 0 instead), fading along the beam and
 * with the distance fade, premultiplied, its strength in alpha.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/volume/varyings.hlsl>
#include <core/shaders/hlsl/common/textures.hlsl>

#ifdef DIFFUSE
	TEXTURE_2D(0);
#endif

float4 volume_color;

float4 main(VolumeVaryings input) : SV_TARGET {
	float4 texcoord = input.s_texcoord_0;
	#ifdef DIFFUSE
		float4 slice = SAMPLE_2D(0, texcoord.xy);
	#else
		float reach = saturate(1.0 - length(texcoord.xy * 2.0 - 1.0));
		float4 slice = reach * reach;
	#endif
	float strength = volume_color.a * (1.0 - saturate(texcoord.z)) * texcoord.w;
	return float4(volume_color.rgb * slice.rgb, slice.a) * strength;
}

#endif
