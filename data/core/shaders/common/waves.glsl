/* The four waves of a water object as the object itself models them (its height and normal
 * queries, the bodies it floats): wave i of "s_water_waves" is (kx, ky, w, A), and it raises the
 * surface at (x, y) of the water's own axes by A sin(w (kx x - ky y + t)) at the game time t
 * ("s_water_time"). The water's material state "waves" defines WAVES while any amplitude is
 * above zero; flat water reads none of this.
 */

uniform vec4 s_water_waves[4];
uniform float s_water_time;

// The height of the waves at the point of the water's axes and its slopes along x and y:
// (height, d height / dx, d height / dy).
vec3 waterWaves(vec2 point) {
	vec3 sum = vec3(0.0);
	for (int i = 0; i < 4; i++) {
		vec4 wave = s_water_waves[i];
		float phase = wave.z * (wave.x * point.x - wave.y * point.y + s_water_time);
		float slope = wave.w * wave.z * cos(phase);
		sum += vec3(wave.w * sin(phase), slope * wave.x, -slope * wave.y);
	}
	return sum;
}
