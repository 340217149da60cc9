/* The light of the render's environment along a direction in world axes, with USE_ENVIRONMENT,
 * as common/environment.glsl tells: the second-order spherical harmonics of s_environment,
 * never below zero; none without it.
 */

#ifdef USE_ENVIRONMENT
	float4 s_environment[9];
#endif

float3 environmentLight(float3 direction) {
	#ifdef USE_ENVIRONMENT
		float3 d = normalize(direction);
		float3 light = s_environment[0].rgb + s_environment[1].rgb * d.y + s_environment[2].rgb * d.z +
			s_environment[3].rgb * d.x - s_environment[4].rgb * (d.x * d.y) -
			s_environment[5].rgb * (d.y * d.z) + s_environment[6].rgb * (d.x * d.z) +
			s_environment[7].rgb * (3.0 * d.z * d.z - 1.0) + s_environment[8].rgb * (d.x * d.x - d.y * d.y);
		return max(light, 0.0);
	#else
		return 0.0;
	#endif
}
