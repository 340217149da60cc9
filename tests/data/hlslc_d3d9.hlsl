// A program only as the Direct3D 9 back end loads it: with DIRECT3D9 defined, for shader model 3.
#ifdef VERTEX
float4x4 transform;
#ifdef DIRECT3D9
float4 main(float4 position : POSITION) : POSITION { return mul(transform, position); }
#endif
#endif
