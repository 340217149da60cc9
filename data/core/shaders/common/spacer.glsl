/* Spacers: boxes and ellipsoids that keep grass and water out of what they hold. The renderer
 * sends the nearest eight whose mask meets the surface's: "s_spacer_num_spacers" is (boxes,
 * boxes + ellipsoids), boxes first; "s_spacer_parameters" holds per spacer 2 / size along its
 * three axes and its attenuation; "s_spacer_transforms" three vec4 per spacer, the upper rows of
 * its camera-space transform with elements 0 and 3, 1 and 7, 5 and 8 exchanged.
 *
 * A surface fades out inside a spacer: what stays is the point's reach towards the border (its
 * largest coordinate over the half size in a box, its distance over the radii in an ellipsoid),
 * 0 at the centre and 1 at the border and beyond, to the power of the attenuation.
 */

const int SPACER_MAX = 8;

uniform ivec2 s_spacer_num_spacers;
uniform vec4 s_spacer_parameters[SPACER_MAX];
uniform vec4 s_spacer_transforms[SPACER_MAX * 3];

// The camera-space point in the spacer's own axes, over its half size.
vec3 spacerLocal(int index, vec3 point) {
	vec4 r0 = s_spacer_transforms[index * 3];
	vec4 r1 = s_spacer_transforms[index * 3 + 1];
	vec4 r2 = s_spacer_transforms[index * 3 + 2];
	vec3 offset = point - vec3(r0.x, r0.y, r2.w);
	// The axes are the transform's columns; dividing by their squared lengths undoes a scale.
	vec3 x = vec3(r0.w, r1.x, r1.y);
	vec3 y = vec3(r1.w, r2.x, r2.y);
	vec3 z = vec3(r0.z, r1.z, r2.z);
	vec3 local = vec3(dot(x, offset) / dot(x, x), dot(y, offset) / dot(y, y), dot(z, offset) / dot(z, z));
	return local * s_spacer_parameters[index].xyz;
}

// How much of a surface at the camera-space point the spacers leave, 0 to 1.
float spacerVisibility(vec3 point) {
	float visibility = 1.0;
	int count = min(s_spacer_num_spacers.y, SPACER_MAX);
	for (int i = 0; i < count; i++) {
		vec3 local = spacerLocal(i, point);
		vec3 a = abs(local);
		float reach = i < s_spacer_num_spacers.x ? max(max(a.x, a.y), a.z) : length(local);
		visibility = min(visibility, pow(clamp(reach, 0.0, 1.0), s_spacer_parameters[i].w));
	}
	return visibility;
}
