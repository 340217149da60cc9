/* The query box shown for debugging, for Direct3D, as query/ambient.frag: half-transparent red. */

#ifdef FRAGMENT

float4 main(float4 position : SV_POSITION) : SV_TARGET {
	return float4(1.0, 0.0, 0.0, 0.5);
}

#endif
