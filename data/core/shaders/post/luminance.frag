/* The average luminance of an image, measured in two steps.
 *
 * AVERAGE: the luminance of the input (Rec. 709 weights) at the target's pixel, kept as its
 * logarithm, or with QUADRATIC as its square, so that averaging the values weighs dark and
 * bright parts the way the exposure reads them back.
 * SCALE: the mean of the 4 x 4 input texels under each target pixel; repeated down to one
 * pixel, it is the average of the whole image.
 * s_texture_0: the input.
 */

##version 150

uniform sampler2D s_texture_0;

in vec2 s_texcoord_0;

out vec4 s_frag_color;

#ifdef AVERAGE

// Keeps the logarithm of black finite.
const float DARKEST = 1e-4;

void main() {
	vec3 color = texture(s_texture_0, s_texcoord_0).rgb;
	float luminance = max(dot(color, vec3(0.2125, 0.7154, 0.0721)), 0.0);
#ifdef QUADRATIC
	s_frag_color = vec4(luminance * luminance);
#else
	s_frag_color = vec4(log(luminance + DARKEST));
#endif
}

#endif

#ifdef SCALE

void main() {
	vec2 texel = 1.0 / vec2(textureSize(s_texture_0, 0));
	vec4 sum = vec4(0.0);
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 4; x++)
			sum += texture(s_texture_0, s_texcoord_0 + (vec2(x, y) - 1.5) * texel);
	}
	s_frag_color = sum / 16.0;
}

#endif
