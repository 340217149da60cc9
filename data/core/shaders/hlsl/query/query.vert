/* The bound box of an occlusion query, for Direct3D, as query/query.vert: its corners come in
 * camera space already.
 */

#ifdef VERTEX

float4x4 s_projection;

float4 main(float4 s_attribute_0 : POSITION0) : SV_POSITION {
	return mul(s_projection, float4(s_attribute_0.xyz, 1.0));
}

#endif
