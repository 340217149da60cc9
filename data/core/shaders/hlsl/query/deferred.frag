/* The query box counted against the depth buffer, for Direct3D, as query/deferred.frag: only
 * the samples that pass the depth test count; the colour is black.
 */

#ifdef FRAGMENT

float4 main(float4 position : SV_POSITION) : SV_TARGET {
	return 0.0;
}

#endif
