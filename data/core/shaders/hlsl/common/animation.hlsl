/* Vegetation swaying in the wind, as common/animation.glsl tells: the stem's bend by
 * (h / r)^2 and the leaves' flutter by h / r along the wind, each wave out of step by a seed of
 * the root's place in the world.
 */

float4 s_material_animation_stem;
float3 s_material_animation_leaf;
float3 s_material_animation_wind;
float4x4 s_imodelview;

// How far the wind moves a vertex at the height above the root (camera space).
float3 animationOffset(float3 root, float height) {
	float3 world = mul(s_imodelview, float4(root, 1.0)).xyz;
	float seed = dot(world, float3(0.37, 0.61, 0.83));
	float rise = height / max(s_material_animation_stem.z, 1e-6);
	float stem = s_material_animation_stem.y * rise * rise *
		sin(s_material_animation_stem.w + s_material_animation_stem.x * seed);
	float leaf = s_material_animation_leaf.y * rise *
		sin(s_material_animation_leaf.z + s_material_animation_leaf.x * seed);
	return s_material_animation_wind * (stem + leaf);
}
