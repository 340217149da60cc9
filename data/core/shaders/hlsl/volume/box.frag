/* Box volumes, for Direct3D, as volume/box.frag: the fog inside the box, the view ray entering
 * and leaving where it crosses the faces of the box's texture space ("s_volume_texcoord").
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/volume.hlsl>
#include <core/shaders/hlsl/volume/varyings.hlsl>

float4x4 s_volume_texcoord;

float4 main(VolumeVaryings input) : SV_TARGET {
	float3 camera = input.s_texcoord_0.xyz;
	float3 origin = float3(s_volume_texcoord[0].w, s_volume_texcoord[1].w, s_volume_texcoord[2].w);
	float3 direction = mul((float3x3)s_volume_texcoord, camera);
	// A zero component gives infinities of the right signs: the slab holds the whole ray or none.
	float3 inverse = 1.0 / direction;
	float3 first = -origin * inverse;
	float3 second = (1.0 - origin) * inverse;
	float3 near = min(first, second);
	float3 far = max(first, second);
	float enter = max(max(near.x, near.y), near.z);
	float leave = min(min(far.x, far.y), far.z);
	return volumeFog(input.position, camera, enter, leave);
}

#endif
