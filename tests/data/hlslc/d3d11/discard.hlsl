#ifdef FRAGMENT
float4 main(float4 p : SV_POSITION) : SV_TARGET { if (p.x > 4) discard; return p; }
#endif
