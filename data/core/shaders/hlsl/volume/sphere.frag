/* Sphere volumes, for Direct3D, as volume/sphere.frag: the fog inside the ellipsoid a x^2 +
 * b y^2 + c z^2 + d <= 0 ("s_volume_intersection"), the ray from the camera in the object's axes
 * ("s_volume_icamera_position"); the fragments whose rays miss it are dropped.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/volume.hlsl>
#include <core/shaders/hlsl/volume/varyings.hlsl>

float4 s_volume_icamera_position;
float4 s_volume_intersection;

float4 main(VolumeVaryings input) : SV_TARGET {
	float3 origin = s_volume_icamera_position.xyz;
	float3 direction = input.s_texcoord_0.xyz - origin;
	float3 axes = s_volume_intersection.xyz;
	float a = dot(axes, direction * direction);
	float b = dot(axes, origin * direction);
	float c = dot(axes, origin * origin) + s_volume_intersection.w;
	float discriminant = b * b - a * c;
	if (discriminant <= 0.0 || a <= 0.0)
		discard;
	float root = sqrt(discriminant);
	return volumeFog(input.position, input.s_texcoord_1, (-b - root) / a, (-b + root) / a);
}

#endif
