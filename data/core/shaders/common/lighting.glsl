/* One light on a surface, as every light program adds it, deferred or forward: Lambert's
 * diffuse term on the surface colour and Phong's specular term, both scaled by "shading", the
 * light's and the material's (diffuse scale, specular scale, specular power). l points from
 * the surface to the light, view from the surface to the camera; all three are unit vectors.
 */

vec3 lighting(vec3 albedo, vec3 normal, vec3 l, vec3 view, vec3 shading) {
	float diffuse = max(dot(normal, l), 0.0) * shading.x;
	float specular = pow(max(dot(reflect(-l, normal), view), 0.0), shading.z) * shading.y;
	return albedo * diffuse + specular;
}
