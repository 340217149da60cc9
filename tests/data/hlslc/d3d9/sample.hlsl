#ifdef FRAGMENT
Texture2D t;
SamplerState s;
float4 main(float2 uv : TEXCOORD0) : COLOR { return t.Sample(s, uv); }
#endif
