/* The textures of the units, in the forms of both Direct3D back ends. Direct3D 11 (shader model
 * 4/5): a texture object and a sampler for each unit N, s_texture_N at tN and s_sampler_N at sN.
 * Direct3D 9 (shader model 2/3, DIRECT3D9): one sampler for each, s_texture_N at sN, read with
 * tex2D, texCUBE and tex3D. A unit is given by its number or a name defined as one.
 *
 * TEXTURE_2D (unit) and its cube and volume forms declare the unit's texture; SAMPLE_2D (unit,
 * coordinates) and the others read it; TEXTURE_ARGUMENT (unit) passes it on to a function, and
 * TEXTURE_2D_PARAMETER (name) takes it there, read with SAMPLE_2D_PARAMETER (name, coordinates)
 * and passed on further with TEXTURE_PARAMETER_ARGUMENT (name); a vertex stage, which has no
 * neighbours to choose a mipmap level by, reads level 0 with SAMPLE_2D_PARAMETER_LEVEL0.
 *
 * Reads at the pixel go by PIXEL_CENTER (SV_POSITION input): the window position of the pixel's
 * centre, as Direct3D 11 gives it; Direct3D 9 gives the pixel's corner.
 */

#ifndef TEXTURE_2D
#ifdef DIRECT3D9
	#define TEXTURE_2D(UNIT) sampler2D s_texture_ ## UNIT : register(s ## UNIT)
	#define TEXTURE_CUBE(UNIT) samplerCUBE s_texture_ ## UNIT : register(s ## UNIT)
	#define TEXTURE_3D(UNIT) sampler3D s_texture_ ## UNIT : register(s ## UNIT)
	#define SAMPLE_2D(UNIT, COORDINATES) tex2D(s_texture_ ## UNIT, COORDINATES)
	#define SAMPLE_CUBE(UNIT, COORDINATES) texCUBE(s_texture_ ## UNIT, COORDINATES)
	#define SAMPLE_3D(UNIT, COORDINATES) tex3D(s_texture_ ## UNIT, COORDINATES)
	#define TEXTURE_ARGUMENT(UNIT) s_texture_ ## UNIT
	#define TEXTURE_2D_PARAMETER(NAME) sampler2D NAME
	#define SAMPLE_2D_PARAMETER(NAME, COORDINATES) tex2D(NAME, COORDINATES)
	#define SAMPLE_2D_PARAMETER_LEVEL0(NAME, COORDINATES) tex2Dlod(NAME, float4(COORDINATES, 0.0, 0.0))
	#define TEXTURE_PARAMETER_ARGUMENT(NAME) NAME
	#define PIXEL_CENTER(POSITION) ((POSITION).xy + 0.5)
#else
	#define TEXTURE_2D(UNIT) Texture2D s_texture_ ## UNIT : register(t ## UNIT); SamplerState s_sampler_ ## UNIT : register(s ## UNIT)
	#define TEXTURE_CUBE(UNIT) TextureCube s_texture_ ## UNIT : register(t ## UNIT); SamplerState s_sampler_ ## UNIT : register(s ## UNIT)
	#define TEXTURE_3D(UNIT) Texture3D s_texture_ ## UNIT : register(t ## UNIT); SamplerState s_sampler_ ## UNIT : register(s ## UNIT)
	#define SAMPLE_2D(UNIT, COORDINATES) s_texture_ ## UNIT.Sample(s_sampler_ ## UNIT, COORDINATES)
	#define SAMPLE_CUBE(UNIT, COORDINATES) s_texture_ ## UNIT.Sample(s_sampler_ ## UNIT, COORDINATES)
	#define SAMPLE_3D(UNIT, COORDINATES) s_texture_ ## UNIT.Sample(s_sampler_ ## UNIT, COORDINATES)
	#define TEXTURE_ARGUMENT(UNIT) s_texture_ ## UNIT, s_sampler_ ## UNIT
	#define TEXTURE_2D_PARAMETER(NAME) Texture2D NAME, SamplerState NAME ## _sampler
	#define SAMPLE_2D_PARAMETER(NAME, COORDINATES) NAME.Sample(NAME ## _sampler, COORDINATES)
	#define SAMPLE_2D_PARAMETER_LEVEL0(NAME, COORDINATES) NAME.SampleLevel(NAME ## _sampler, COORDINATES, 0.0)
	#define TEXTURE_PARAMETER_ARGUMENT(NAME) NAME, NAME ## _sampler
	#define PIXEL_CENTER(POSITION) (POSITION).xy
#endif
#endif
