/* Volumetric shadows, for Direct3D, as post/volumetric.frag.
 *
 * SAMPLE: 1 where the depth buffer holds the sky, 0 elsewhere (s_texture_0 depth).
 * SHADOW: the sky samples gathered along the line to the sun's place "texcoord", each one weaker
 * by "attenuation", scaled by "exposure" (s_texture_0 the sky samples).
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/screen.hlsl>
#include <core/shaders/hlsl/common/deferred.hlsl>

#ifdef SAMPLE
	DEFERRED_TEXTURE_2D(0);
#else
	TEXTURE_2D(0);
#endif

float4 texcoord;
float4 attenuation;
float4 exposure;

#ifdef QUALITY_HIGH
	#define TAPS 32
#else
	#define TAPS 16
#endif

#ifdef SAMPLE
float4 main(ScreenVaryings input) : SV_TARGET {
	return step(0.999, deferredDepth(TEXTURE_ARGUMENT(0), input.s_texcoord_0));
}
#endif

#ifdef SHADOW
float4 main(ScreenVaryings input) : SV_TARGET {
	float2 uv = input.s_texcoord_0;
	float2 offset = (texcoord.xy - uv) * texcoord.z / float(TAPS);
	float4 sum = 0.0;
	float weight = 1.0;
	for (int i = 0; i < TAPS; i++) {
		sum += SAMPLE_2D(0, uv + offset * float(i)) * weight;
		weight *= attenuation.x;
	}
	return sum * exposure.x / float(TAPS);
}
#endif

#endif
