#ifdef VERTEX
float4x4 transform;
float4 main(float4 position : POSITION) : POSITION { return mul(transform, position); }
#endif
