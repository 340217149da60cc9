/* The light of the render's environment along a direction in world axes, with USE_ENVIRONMENT:
 * the second-order spherical harmonics of the environment (s_environment, the nine scaled
 * coefficients, rgb each) evaluated as the environment texture evaluates them,
 * c0 + c1 y + c2 z + c3 x - c4 x y - c5 y z + c6 x z + c7 (3 z^2 - 1) + c8 (x^2 - y^2) for the
 * unit direction (x, y, z), never below zero. Without USE_ENVIRONMENT there is none.
 */

#ifdef USE_ENVIRONMENT
	uniform vec4 s_environment[9];
#endif

vec3 environmentLight(vec3 direction) {
	#ifdef USE_ENVIRONMENT
		vec3 d = normalize(direction);
		vec3 light = s_environment[0].rgb + s_environment[1].rgb * d.y + s_environment[2].rgb * d.z +
			s_environment[3].rgb * d.x - s_environment[4].rgb * (d.x * d.y) -
			s_environment[5].rgb * (d.y * d.z) + s_environment[6].rgb * (d.x * d.z) +
			s_environment[7].rgb * (3.0 * d.z * d.z - 1.0) + s_environment[8].rgb * (d.x * d.x - d.y * d.y);
		return max(light, vec3(0.0));
	#else
		return vec3(0.0);
	#endif
}
