#ifdef VERTEX
cbuffer transform_block { float4x4 transform; };
float4 main(float4 position : POSITION) : SV_POSITION { return mul(transform, position); }
#endif
#ifdef FRAGMENT
cbuffer colour_block { float4 colour; };
float4 main() : SV_TARGET { return colour; }
#endif
