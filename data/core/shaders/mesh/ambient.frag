/* Mesh surfaces in the ambient pass: the ambient colour on the surface colour, the main world
 * light when it is not a deferred one ("s_material_shading" is (0, 0, 1) then, which adds
 * nothing), Lambert's and Phong's terms as the deferred lights have them.
 *
 * With OPAQUE the surface is the one the deferred buffers hold at its pixel: the screen-space
 * occlusion darkens its ambient light and the deferred lights' buffer is added. With REFLECTION
 * the cube of its surroundings is added along the reflected view. With DIFFUSE the surface
 * colour is the material's diffuse texture, else white; its alpha is the pass's alpha.
 *
 * With FADE the alpha is scaled by the fade the vertex stage gives in s_texcoord_0.w, so that
 * a blended surface fades out with distance.
 * With DECAL the surface is a decal piece's, drawn by decal/decal.vert: its coordinates are
 * projected, and its alpha fades with the depth along the projection and with the piece's age.
 *
 * s_texture_0: diffuse; s_texture_1: deferred ambient occlusion; s_texture_2: deferred light;
 * s_texture_3: reflection (cube, world axes).
 */

##version 150

#ifdef DIFFUSE
	uniform sampler2D s_texture_0;
#endif
#ifdef OPAQUE
	uniform sampler2D s_texture_1;
	uniform sampler2D s_texture_2;
	uniform vec4 s_viewport;
#endif
#ifdef REFLECTION
	uniform samplerCube s_texture_3;
	uniform mat4 s_imodelview;
#endif

uniform vec4 s_ambient_color;
uniform vec3 s_light_direction;
uniform vec4 s_light_color;
uniform vec3 s_material_shading;

in vec4 s_texcoord_0;
in vec3 s_texcoord_1;
in vec3 s_texcoord_2;

out vec4 s_frag_color;

vec4 surfaceColor() {
	#ifdef DIFFUSE
		#ifdef DECAL
			vec4 color = texture(s_texture_0, s_texcoord_0.xy / s_texcoord_0.w);
		#else
			vec4 color = texture(s_texture_0, s_texcoord_0.xy);
		#endif
	#else
		vec4 color = vec4(1.0);
	#endif
	#ifdef DECAL
		color.a *= clamp(s_texcoord_0.z, 0.0, 1.0);
	#endif
	#ifdef FADE
		color.a *= s_texcoord_0.w;
	#endif
	return color;
}

void main() {
	vec4 albedo = surfaceColor();
	vec3 normal = normalize(s_texcoord_2);
	vec3 view = normalize(-s_texcoord_1);
	vec3 l = normalize(s_light_direction);
	float diffuse = max(dot(normal, l), 0.0) * s_material_shading.x;
	float specular = pow(max(dot(reflect(-l, normal), view), 0.0), s_material_shading.z) * s_material_shading.y;
	vec3 ambient = s_ambient_color.rgb;
	vec3 color = (albedo.rgb * diffuse + specular) * s_light_color.rgb;
	#ifdef OPAQUE
		vec2 screen = gl_FragCoord.xy * s_viewport.zw;
		ambient *= texture(s_texture_1, screen).r;
		color += texture(s_texture_2, screen).rgb;
	#endif
	color += albedo.rgb * ambient;
	#ifdef REFLECTION
		color += texture(s_texture_3, mat3(s_imodelview) * reflect(-view, normal)).rgb;
	#endif
	s_frag_color = vec4(color, albedo.a);
}
