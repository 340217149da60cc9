/* The spacers that cut grass and other scattered surfaces, for Direct3D, as
 * common/spacer.glsl tells: "s_spacer_num_spacers" (boxes, all), each spacer's half-size
 * reciprocals and power, and its transform packed in three rows.
 */

static const int SPACER_MAX = 8;

int2 s_spacer_num_spacers;
float4 s_spacer_parameters[SPACER_MAX];
float4 s_spacer_transforms[SPACER_MAX * 3];

// The camera-space point in the spacer's own axes, over its half size.
float3 spacerLocal(int index, float3 p) {
	float4 r0 = s_spacer_transforms[index * 3];
	float4 r1 = s_spacer_transforms[index * 3 + 1];
	float4 r2 = s_spacer_transforms[index * 3 + 2];
	float3 offset = p - float3(r0.x, r0.y, r2.w);
	// The axes are the transform's columns; dividing by their squared lengths undoes a scale.
	float3 x = float3(r0.w, r1.x, r1.y);
	float3 y = float3(r1.w, r2.x, r2.y);
	float3 z = float3(r0.z, r1.z, r2.z);
	float3 local = float3(dot(x, offset) / dot(x, x), dot(y, offset) / dot(y, y), dot(z, offset) / dot(z, z));
	return local * s_spacer_parameters[index].xyz;
}

// How much of a surface at the camera-space point the spacers leave, 0 to 1.
float spacerVisibility(float3 p) {
	float visibility = 1.0;
	int count = min(s_spacer_num_spacers.y, SPACER_MAX);
	for (int i = 0; i < count; i++) {
		float3 local = spacerLocal(i, p);
		float3 a = abs(local);
		float reach = i < s_spacer_num_spacers.x ? max(max(a.x, a.y), a.z) : length(local);
		visibility = min(visibility, pow(saturate(reach), s_spacer_parameters[i].w));
	}
	return visibility;
}
