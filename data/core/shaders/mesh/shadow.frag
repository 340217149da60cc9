/* Mesh surfaces casting shadows: the shadow maps keep the depth alone, which the rasteriser
 * writes, so there is no colour to give.
 */

##version 150

void main() {
}
