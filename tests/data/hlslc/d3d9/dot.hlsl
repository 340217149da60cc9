#ifdef FRAGMENT
float4 main(float4 c : COLOR0) : COLOR { return dot(c, c); }
#endif
