/* The object's transform rows, "s_transform" (3 x 4, row by row), and the instances' rows,
 * "s_instances" (three rows an instance, 32 instances), in the forms of both Direct3D back ends.
 * The render sends each array as one block; Direct3D 11 writes such a block over the whole
 * constant buffer that holds the array, from its start, so each array has a constant buffer of
 * its own there ("transform_rows", "instance_rows") and nothing else shares it. Direct3D 9
 * (shader model 2/3, DIRECT3D9) has no constant buffers: the arrays are plain constants.
 *
 * TRANSFORM_ROWS and INSTANCE_ROWS declare them, each followed by a semicolon.
 */

#ifndef TRANSFORM_ROWS
#ifdef DIRECT3D9
	#define TRANSFORM_ROWS float4 s_transform[3]
	#define INSTANCE_ROWS float4 s_instances[96]
#else
	#define TRANSFORM_ROWS cbuffer transform_rows { float4 s_transform[3]; }
	#define INSTANCE_ROWS cbuffer instance_rows { float4 s_instances[96]; }
#endif
#endif
