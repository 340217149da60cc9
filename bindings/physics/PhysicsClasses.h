/* The physics classes of the physics script module, one table each, in registration order: the
 * BODY_* constants and Body, BodyDummy, BodyRigid, BodyRagDoll, BodyFracture, BodyParticles,
 * BodyRope, BodyCloth (both on BodyParticles), BodyWater, BodyRail (the others on Body); the SHAPE_*
 * constants and Shape with its kinds; the JOINT_* constants and Joint with its kinds; Physical
 * on the world module's Node and the physical nodes on Physical.
 *
 * The families' bases (Body, BodyParticles, Shape, Joint) are never constructed by scripts and
 * name their objects in saved states by id (a byte 1 and the id of a live object, else a byte
 * 0); the kinds scripts construct are saved whole, by their own state, and made again on
 * restore. The engine deletes bodies with their objects and shapes and joints with their
 * bodies: the tables hear of it (DestroyListeners), so held handles read as null and nothing
 * is deleted twice.
 *
 * Rules of use: main thread only; the world module's Node is registered first. A class that
 * the engine's registry binds under the same name (a plugin's) takes the place of this one.
 */

#pragma once

class Interpreter;

void addBodyClasses(Interpreter *interpreter);
void addShapeClasses(Interpreter *interpreter);
void addJointClasses(Interpreter *interpreter);
void addPhysicalClasses(Interpreter *interpreter);
