/* EditorLightProb: a light probe's coefficients captured from the world around it.
 *
 * The renderer draws the six faces of a cube image at the probe's world position, each a square
 * frustum of 90 degrees from znear to zfar, size texels a side, without the post-materials
 * pass; the probe projects the image onto its nine coefficients. A back end that draws nothing
 * leaves the image empty, and the probe then logs that it refused it and keeps its
 * coefficients.
 *
 * Rules of use: main thread only (the capture renders through the graphics back end); the
 * caller checks the arguments (Editor does: a probe, a finite znear above 0, a finite zfar
 * above znear, a size of 1 to 16384).
 */

#pragma once

class LightProb;

class EditorLightProb {
public:
    // The largest face, as the graphics back ends take it.
    static constexpr int MAX_SIZE = 16384;

    EditorLightProb() = default;
    virtual ~EditorLightProb() = default;
    EditorLightProb(const EditorLightProb &) = delete;
    EditorLightProb &operator=(const EditorLightProb &) = delete;

    // The capture into the probe; 1.
    int render(LightProb *probe, float znear, float zfar, int size);

    // Editor's checks of what a script gives a capture; 0 after an error logged for the
    // function.
    static int checkArguments(const char *function, const LightProb *probe, float znear, float zfar,
                              int size);
};
