/* Vegetation swaying in the wind, for the vertex programs that include this under ANIMATION:
 * every vertex of a plant moves along the wind (s_material_animation_wind, in camera axes, its
 * length the wind's strength) by two waves.
 * The stem bends the whole plant, more the higher up: by "animation_stem_offset" times
 * (h / r)^2 times sin(stem time + "animation_stem_noise" seed), h the vertex's height above the
 * plant's root and r "animation_stem_radius", the height at which the bend reaches the offset.
 * The leaves flutter on it: by "animation_leaf_offset" times h / r times sin(leaf time +
 * "animation_leaf_noise" seed). seed is a number of the root's place in the world, so that
 * neighbouring plants sway out of step; the times are the animation time by each wave's
 * "animation_*_scale", so that each wave repeats every 2 pi over its scale.
 *
 * s_material_animation_stem: (noise, offset, radius, time); s_material_animation_leaf: (noise,
 * offset, time).
 */

uniform vec4 s_material_animation_stem;
uniform vec3 s_material_animation_leaf;
uniform vec3 s_material_animation_wind;
uniform mat4 s_imodelview;

// How far the wind moves a vertex at the height above the root (camera space).
vec3 animationOffset(vec3 root, float height) {
	vec3 world = (s_imodelview * vec4(root, 1.0)).xyz;
	float seed = dot(world, vec3(0.37, 0.61, 0.83));
	float rise = height / max(s_material_animation_stem.z, 1e-6);
	float stem = s_material_animation_stem.y * rise * rise *
		sin(s_material_animation_stem.w + s_material_animation_stem.x * seed);
	float leaf = s_material_animation_leaf.y * rise *
		sin(s_material_animation_leaf.z + s_material_animation_leaf.x * seed);
	return s_material_animation_wind * (stem + leaf);
}
