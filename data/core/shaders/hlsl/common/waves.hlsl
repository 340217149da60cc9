/* The four waves of a water object, for Direct3D, as common/waves.glsl tells: wave i of
 * "s_water_waves" is (kx, ky, w, A), raising the surface at (x, y) of the water's own axes by
 * A sin(w (kx x - ky y + t)) at the game time t ("s_water_time").
 */

float4 s_water_waves[4];
float s_water_time;

// The height of the waves at the point of the water's axes and its slopes along x and y:
// (height, d height / dx, d height / dy).
float3 waterWaves(float2 position) {
	float3 sum = 0.0;
	for (int i = 0; i < 4; i++) {
		float4 wave = s_water_waves[i];
		float phase = wave.z * (wave.x * position.x - wave.y * position.y + s_water_time);
		float slope = wave.w * wave.z * cos(phase);
		sum += float3(wave.w * sin(phase), slope * wave.x, -slope * wave.y);
	}
	return sum;
}
