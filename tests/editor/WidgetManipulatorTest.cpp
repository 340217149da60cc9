// The manipulator widgets on a GUI without a graphics device: their accessors, their geometry
// against GLM's project and unProject over random cameras, snapping against Python's decimal
// rounding, drags of each kind against the same drag computed apart with GLM, and the mouse
// rules (focus handed back, the origin behind the camera, double clicks, a zero factor).

#include "editor/WidgetManipulatorRotator.h"
#include "editor/WidgetManipulatorScaler.h"
#include "editor/WidgetManipulatorTranslator.h"
#include "gui/WidgetEditLine.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "tests/gui/GuiWidgetFixture.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The helpers the kinds share, opened for the tests.
class ManipulatorProbe : public WidgetManipulatorTranslator {
public:
    using WidgetManipulatorTranslator::WidgetManipulatorTranslator;
    using WidgetManipulator::get_plane_intersection;
    using WidgetManipulator::get_ray;
    using WidgetManipulator::get_scale;
    using WidgetManipulator::get_screen_position;
    using WidgetManipulator::get_segment_distance;
    using WidgetManipulator::get_sphere_intersection;
    using WidgetManipulator::snap_value;
    using WidgetManipulator::snap_vector;
};

glm::mat4 glmOf(const mat4 &m) {
    return glm::make_mat4(m.mat);
}

glm::dvec3 dvecOf(const vec3 &v) {
    return glm::dvec3(v.x, v.y, v.z);
}

// The distance from a point to the line through a and b.
double lineDistance(const glm::dvec3 &a, const glm::dvec3 &b, const glm::dvec3 &p) {
    glm::dvec3 d = glm::normalize(b - a);
    glm::dvec3 ap = p - a;
    return glm::length(ap - d * glm::dot(ap, d));
}

constexpr int GUI_WIDTH = 300;
constexpr int GUI_HEIGHT = 200;
const vec3 EYE(0.0f, -8.0f, 4.0f);

class ManipulatorTest : public GuiWidgetFixture {
protected:
    ManipulatorTest() : GuiWidgetFixture(1 << GUI_CHANGED | 1 << GUI_CLICKED |
                                         1 << GUI_DOUBLE_CLICKED | 1 << GUI_FOCUS_IN) {}

    // The camera of the tests: at EYE looking at the origin, 60 degrees high.
    template <class M>
    void look(M &m, const vec3 &eye = EYE) {
        m.setModelview(lookAt(eye, vec3(0.0f), vec3(0.0f, 0.0f, 1.0f)));
        m.setProjection(perspective(60.0f, 1.0f, 0.1f, 100.0f));
    }
    template <class M>
    void add(M &m, const std::string &name) {
        gui.addChild(&m, GUI_ALIGN_OVERLAP);
        events.watch(m, name, (1 << GUI_CHANGED) | (1 << GUI_CLICKED) | (1 << GUI_DOUBLE_CLICKED));
    }

    // The mouse line under a pixel as GLM reads the same camera: its points at two depths.
    static void glmRay(const WidgetManipulator &m, const vec2 &pixel, glm::dvec3 &a,
                       glm::dvec3 &b) {
        glm::vec4 viewport(0.0f, 0.0f, float(GUI_WIDTH), float(GUI_HEIGHT));
        glm::vec3 near(pixel.x, float(GUI_HEIGHT) - pixel.y, 0.1f);
        glm::vec3 far(pixel.x, float(GUI_HEIGHT) - pixel.y, 0.9f);
        a = glm::dvec3(glm::unProject(near, glmOf(m.getModelview()), glmOf(m.getProjection()),
                                      viewport));
        b = glm::dvec3(glm::unProject(far, glmOf(m.getModelview()), glmOf(m.getProjection()),
                                      viewport));
    }
    // Where GLM's mouse line meets a plane (normal, offset).
    static glm::dvec3 glmPlanePoint(const WidgetManipulator &m, const vec2 &pixel,
                                    const glm::dvec3 &normal, double offset) {
        glm::dvec3 a, b;
        glmRay(m, pixel, a, b);
        return a - (b - a) * ((glm::dot(normal, a) + offset) / glm::dot(normal, b - a));
    }
    // The pixel that GLM projects a world point to, y down.
    static vec2 glmPixel(const WidgetManipulator &m, const vec3 &p) {
        glm::vec3 w = glm::project(glm::vec3(p.x, p.y, p.z), glmOf(m.getModelview()),
                                   glmOf(m.getProjection()),
                                   glm::vec4(0.0f, 0.0f, float(GUI_WIDTH), float(GUI_HEIGHT)));
        return vec2(w.x, float(GUI_HEIGHT) - w.y);
    }

    // A left press at the first point and a drag through the others: the events of the drag.
    Events drag(const std::vector<vec2> &path) {
        frame(int(path[0].x), int(path[0].y), 0);
        Events all;
        for (size_t i = 0; i <= path.size(); i++) {
            const vec2 &p = path[i == 0 ? 0 : i - 1];
            Events some = frame(int(p.x), int(p.y), App::BUTTON_LEFT);
            all.insert(all.end(), some.begin(), some.end());
        }
        return all;
    }
    Events release(const vec2 &p) { return frame(int(p.x), int(p.y), 0); }
};

TEST_F(ManipulatorTest, AccessorsKeepTheirValuesInRange) {
    WidgetManipulatorTranslator m(&gui);
    m.setStep(0.0f);
    EXPECT_EQ(m.getStep(), 1e-6f);
    m.setStep(-3.0f);
    EXPECT_EQ(m.getStep(), 1e-6f);
    m.setStep(std::nanf(""));
    EXPECT_EQ(m.getStep(), 1e-6f);
    m.setStep(0.25f);
    EXPECT_EQ(m.getStep(), 0.25f);
    m.setSize(-5);
    EXPECT_EQ(m.getSize(), 0);
    m.setMask(15);
    EXPECT_EQ(m.getMask(), 7);
    m.setColor(vec4(2.0f, -1.0f, 0.5f, 1.0f));
    EXPECT_EQ(m.getColor(), vec4(1.0f, 0.0f, 0.5f, 1.0f));
    mat4 basis = rotateZ(30.0f) * scale(2.0f, 3.0f, 4.0f);
    m.setBasis(basis);
    EXPECT_EQ(m.getBasis(), basis);
    EXPECT_EQ(m.getType(), 27);
    // The projection's x scale follows the GUI's aspect; without a width it stays as given.
    mat4 projection = perspective(60.0f, 1.0f, 0.1f, 100.0f);
    gui.setSize(1280, 720);
    m.setProjection(projection);
    EXPECT_FLOAT_EQ(m.getProjection().mat[0], projection.mat[0] * 0.5625f);
    EXPECT_EQ(m.getProjection().mat[5], projection.mat[5]);
    gui.setSize(0, 720);
    m.setProjection(projection);
    EXPECT_EQ(m.getProjection(), projection);
    // Setting the transform it holds already still reports a change.
    add(m, "M");
    m.setTransform(m.getTransform());
    gui.render(0, 0, 0, 0);
    EXPECT_EQ(events.take(), std::vector<std::string>{"M CHANGED"});
}

// 100 random cameras, perspective and orthographic: screen positions and the scale against
// GLM's projection, mouse lines and plane and trackball points against its unProject.
TEST_F(ManipulatorTest, GeometryAgreesWithGlm) {
    ManipulatorProbe m(&gui);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int test = 0; test < 100; test++) {
        SCOPED_TRACE(test);
        vec3 eye(unit(random) * 10.0f, unit(random) * 10.0f - 12.0f, unit(random) * 5.0f + 6.0f);
        vec3 target(unit(random), unit(random), unit(random));
        m.setModelview(lookAt(eye, target, vec3(0.0f, 0.0f, 1.0f)));
        if (test % 2 == 0)
            m.setProjection(perspective(30.0f + 60.0f * std::fabs(unit(random)), 1.0f, 0.1f, 200.0f));
        else
            m.setProjection(ortho(-6.0f, 6.0f, -5.0f, 5.0f, 0.1f, 200.0f));
        vec3 p = target + vec3(unit(random), unit(random), unit(random));
        vec2 screen = m.get_screen_position(p);
        vec2 expected = glmPixel(m, p);
        EXPECT_NEAR(screen.x, expected.x, 1e-3);
        EXPECT_NEAR(screen.y, expected.y, 1e-3);
        // The scale is the world length that spans size pixels along the camera's up.
        float world = m.get_scale(p);
        vec2 up = glmPixel(m, p + m.getModelview().getRow3(1) * world);
        EXPECT_NEAR(length(up - expected), float(m.getSize()), 2e-3 * m.getSize());

        vec2 pixel(unit(random) * 100.0f + 150.0f, unit(random) * 80.0f + 100.0f);
        vec3 a, b;
        m.get_ray(pixel, a, b);
        glm::dvec3 ga, gb;
        glmRay(m, pixel, ga, gb);
        double reach = glm::length(gb - ga);
        EXPECT_LT(lineDistance(dvecOf(a), dvecOf(b), ga), 5e-5 * reach);
        EXPECT_LT(lineDistance(dvecOf(a), dvecOf(b), gb), 5e-5 * reach);
        vec3 normal = normalize(vec3(unit(random), unit(random), unit(random)));
        float offset = -dot(normal, target);
        // The plane point: on the plane, and on GLM's line under the mouse.
        vec3 hit = m.get_plane_intersection(pixel, vec4(normal, offset));
        double size = 1.0 + glm::length(dvecOf(hit) - ga);
        EXPECT_LT(std::fabs(dot(normal, hit) + offset), 1e-5 * size);
        EXPECT_LT(lineDistance(ga, gb, dvecOf(hit)), 1e-4 * size);
        // The trackball point lies on the sphere when the line meets its disc, and under the
        // mouse always.
        // The trackball point lies on the sphere when the line meets its disc facing the
        // camera, raised from the disc towards the camera.
        if (test % 2 == 0) {
            vec3 n = normalize(eye - target);
            glm::dvec3 disc = glmPlanePoint(m, pixel, dvecOf(n), -dot(n, target));
            vec3 ball = m.get_sphere_intersection(pixel, target, 3.0f);
            glm::dvec3 raised = dvecOf(ball) - disc;
            EXPECT_LT(glm::length(glm::cross(raised, dvecOf(n))), 1e-3);
            if (glm::length(disc - dvecOf(target)) < 2.9)
                EXPECT_NEAR(length(ball - target), 3.0f, 1e-3);
        }
    }
    EXPECT_FLOAT_EQ(ManipulatorProbe::get_segment_distance(vec2(0.0f), vec2(10.0f, 0.0f),
                                                           vec2(5.0f, 3.0f)),
                    3.0f);
    EXPECT_FLOAT_EQ(ManipulatorProbe::get_segment_distance(vec2(0.0f), vec2(10.0f, 0.0f),
                                                           vec2(13.0f, 4.0f)),
                    5.0f);
    EXPECT_FLOAT_EQ(ManipulatorProbe::get_segment_distance(vec2(2.0f), vec2(2.0f),
                                                           vec2(5.0f, 6.0f)),
                    5.0f);
}

// The nearest multiple, halves away from zero: as Python's decimal rounds |x| half up.
TEST_F(ManipulatorTest, SnappingRoundsHalvesAwayFromZero) {
    ManipulatorProbe m(&gui);
    const float steps[] = {0.5f, 0.25f, 15.0f, 1e-6f};
    const float values[] = {0.74f, 0.75f, -0.75f, -0.74f, 0.0f, 7.4f, -7.6f, 22.0f, 23.0f,
                            -22.4f, 1.0f / 3.0f, 100.125f};
    std::ostringstream script;
    script << "from decimal import Decimal, ROUND_HALF_UP\n"
              "for s, x in [";
    for (float s : steps)
        for (float x : values)
            script << "(" << s << "," << x << "),";
    script << "]:\n"
              "    q = (Decimal(abs(x)) / Decimal(s)).quantize(Decimal(1), ROUND_HALF_UP)\n"
              "    print(float(q * Decimal(s)) * (1 if x >= 0 else -1))\n";
    ProcessResult python = runProgram({"/usr/bin/python3", "-c", script.str()});
    ASSERT_EQ(python.status, 0) << python.output;
    std::istringstream expected(python.output);
    for (float s : steps) {
        m.setStep(s);
        for (float x : values) {
            double want = 0.0;
            expected >> want;
            EXPECT_NEAR(m.snap_value(x), want, 1e-5 * (1.0 + std::fabs(want))) << s << " " << x;
        }
    }
    m.setStep(0.5f);
    EXPECT_EQ(m.snap_value(0.74f), 0.5f);
    EXPECT_EQ(m.snap_value(0.75f), 1.0f);
    EXPECT_EQ(m.snap_value(-0.75f), -1.0f);
    EXPECT_EQ(m.snap_value(-0.74f), -0.5f);
    // Along a turned basis: each coordinate in the basis snapped.
    m.setBasis(rotateZ(90.0f));
    vec3 snapped = m.snap_vector(vec3(0.3f, 0.8f, -0.2f));
    EXPECT_NEAR(snapped.x, 0.5f, 1e-6);
    EXPECT_NEAR(snapped.y, 1.0f, 1e-6);
    EXPECT_NEAR(snapped.z, 0.0f, 1e-6);
}

// Dragging the X arrow: the mouse's travel along X in the plane that holds X and faces the
// camera more (the XZ plane, for a camera farther along -Y than up Z), the absolute position
// snapped to 0.25 on all three axes.
TEST_F(ManipulatorTest, TheTranslatorMovesAlongItsArrowAndSnapsThePosition) {
    WidgetManipulatorTranslator m(&gui);
    add(m, "T");
    look(m);
    m.setStep(0.25f);
    m.setTransform(translate(0.1f, 0.0f, 0.0f));
    frame(0, 0, 0);
    events.take();
    // Beyond the squares (0.3 of the 128-pixel arrow), on the arrow.
    vec2 origin = glmPixel(m, vec3(0.1f, 0.0f, 0.0f));
    vec2 press = origin + normalize(glmPixel(m, vec3(1.1f, 0.0f, 0.0f)) - origin) * 100.0f;
    // The camera (0, -8, 4) sees the XZ plane (across Y) more than the XY plane: |v.y| > |v.z|.
    glm::dvec3 start = glmPlanePoint(m, vec2(int(press.x), int(press.y)), glm::dvec3(0, 1, 0), 0);
    std::vector<vec2> path;
    for (int i = 0; i <= 6; i++)
        path.push_back(press + vec2(float(i * 9), 0.0f));
    Events changes = drag(path);
    vec2 last = path.back();
    glm::dvec3 end = glmPlanePoint(m, vec2(int(last.x), int(last.y)), glm::dvec3(0, 1, 0), 0);
    double x = 0.1 + (end - start).x;
    double snapped = std::floor(x / 0.25 + 0.5) * 0.25;
    EXPECT_NEAR(m.getTransform().getColumn3(3).x, snapped, 1e-4);
    EXPECT_EQ(m.getTransform().getColumn3(3).y, 0.0f);
    EXPECT_EQ(m.getTransform().getColumn3(3).z, 0.0f);
    EXPECT_GT(snapped, 0.6);
    EXPECT_EQ(gui.getMouseCursor(), GUI_CURSOR_MOVE);
    ASSERT_FALSE(changes.empty());
    for (const std::string &e : changes)
        EXPECT_EQ(e, "T CHANGED");
    // The label of the picked axis: the world difference from the start.
    bool labelled = false;
    for (const FixedFontText &text : gui.drawn)
        labelled |= text.text == String::format("%.3f", snapped - 0.1).get();
    EXPECT_TRUE(labelled);
    EXPECT_EQ(release(last), Events{"T CLICKED"});
}

// A ring turns by the snapped angle between the press's and the mouse's directions: 22 degrees
// of mouse travel turn by 15, 23 by 30, and back past the press the angle turns negative; a
// scale of the transform survives.
TEST_F(ManipulatorTest, TheRotatorTurnsByTheSnappedRingAngle) {
    struct Case {
        float degrees;
        float turned;
    };
    const Case cases[] = {{22.0f, 15.0f}, {23.0f, 30.0f}, {-23.0f, -30.0f}, {5.0f, 0.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.degrees);
        WidgetManipulatorRotator m(&gui);
        add(m, "R");
        // Looking down Z from above, a little from -Y: the ring's near half is its -Y half,
        // the bottom one on screen.
        m.setModelview(lookAt(vec3(0.0f, -1.0f, 10.0f), vec3(0.0f), vec3(0.0f, 1.0f, 0.0f)));
        m.setProjection(perspective(60.0f, 1.0f, 0.1f, 100.0f));
        m.setMask(4);
        m.setStep(15.0f);
        m.setTransform(scale(2.0f, 2.0f, 2.0f));
        frame(0, 0, 0);
        // The ring's radius is the world length of the size at the origin along the camera's
        // up; press on its near half, at its -Y point, and go round from there.
        vec2 centre = glmPixel(m, vec3(0.0f));
        float radius = float(m.getSize()) /
                       length(glmPixel(m, m.getModelview().getRow3(1)) - centre);
        auto on_ring = [&](float degrees) {
            float a = degrees * float(M_PI) / 180.0f;
            return glmPixel(m, vec3(std::sin(a), -std::cos(a), 0.0f) * radius);
        };
        drag({on_ring(0.0f), on_ring(c.degrees * 0.5f), on_ring(c.degrees)});
        // The angle GLM's lines give between the two points on the ring's plane.
        glm::dvec3 a = glmPlanePoint(m, vec2(int(on_ring(0.0f).x), int(on_ring(0.0f).y)),
                                     glm::dvec3(0, 0, 1), 0);
        glm::dvec3 b = glmPlanePoint(m, vec2(int(on_ring(c.degrees).x), int(on_ring(c.degrees).y)),
                                     glm::dvec3(0, 0, 1), 0);
        double angle = std::atan2(glm::cross(a, b).z, glm::dot(a, b)) * 180.0 / M_PI;
        double snapped = std::copysign(std::floor(std::fabs(angle) / 15.0 + 0.5) * 15.0, angle);
        EXPECT_EQ(snapped, c.turned) << angle;
        mat4 expected = rotateZ(float(snapped)) * scale(2.0f, 2.0f, 2.0f);
        EXPECT_TRUE(compare(m.getTransform(), expected, 1e-4f));
        bool labelled = false;
        for (const FixedFontText &text : gui.drawn)
            labelled |= text.text == String::format("0.0 0.0 %.1f", snapped).get();
        EXPECT_EQ(labelled, true);
        release(on_ring(c.degrees));
        gui.removeChild(&m);
    }
}

// The uniform handle: moving up by twice the size scales by 1.2, which the labels show; a
// drag down far enough to reach a factor of 0 keeps the last transform that was not singular.
TEST_F(ManipulatorTest, TheScalerScalesUniformlyAndRefusesAZeroFactor) {
    WidgetManipulatorScaler m(&gui);
    add(m, "S");
    m.setSize(40);
    look(m, vec3(6.0f, -6.0f, 6.0f));
    frame(0, 0, 0);
    // A point of the triangle between the axes turned to the camera, -Y and Z: a tenth of the
    // gizmo's unit along each, the unit the world length of 40 pixels along the camera's up.
    vec2 centre = glmPixel(m, vec3(0.0f));
    float unit = 40.0f / length(glmPixel(m, m.getModelview().getRow3(1)) - centre);
    vec2 press = glmPixel(m, vec3(0.0f, -0.1f, 0.1f) * unit);
    drag({press, press - vec2(0.0f, 40.0f), press - vec2(0.0f, 80.0f)});
    mat4 expected = scale(1.2f, 1.2f, 1.2f);
    EXPECT_TRUE(compare(m.getTransform(), expected, 1e-5f));
    int labels = 0;
    for (const FixedFontText &text : gui.drawn)
        labels += text.text == "1.200";
    EXPECT_EQ(labels, 3);
    // Down by ten sizes: the factor passes 0; the transform never becomes singular.
    std::vector<vec2> down;
    for (int i = 1; i <= 12; i++)
        down.push_back(press + vec2(0.0f, float(i * 40)));
    for (const vec2 &p : down) {
        frame(int(p.x), int(p.y), App::BUTTON_LEFT);
        EXPECT_GT(std::fabs(determinant3(m.getTransform())), 1e-18f);
    }
    release(down.back());
}

// A press that picks no handle hands the keyboard focus back to the widget that had it; with
// the origin behind the camera nothing is drawn and no press starts a drag; a double click is
// reported and acts as a press.
TEST_F(ManipulatorTest, TheMouseRules) {
    WidgetEditLine edit(&gui);
    edit.setWidth(8);
    place(edit, "E", 2, 170);
    WidgetManipulatorTranslator m(&gui);
    add(m, "T");
    look(m);
    frame(0, 0, 0);
    click(5, 175);
    ASSERT_TRUE(edit.isFocused());
    // Inside the manipulator's square, far from every handle.
    vec2 origin = glmPixel(m, vec3(0.0f));
    vec2 empty = origin + vec2(-100.0f, -100.0f);
    frame(int(empty.x), int(empty.y), App::BUTTON_LEFT);
    frame(int(empty.x), int(empty.y), App::BUTTON_LEFT);
    frame(int(empty.x), int(empty.y), 0);
    EXPECT_TRUE(edit.isFocused());
    EXPECT_EQ(Gui::getMouseGrab(), 0);
    // A widget that had the focus and is gone since is forgotten, not given it.
    {
        auto *gone = new WidgetEditLine(&gui);
        gone->setWidth(8);
        place(*gone, "G", 12, 170);
        click(15, 175);
        ASSERT_TRUE(gone->isFocused());
        frame(int(empty.x), int(empty.y), App::BUTTON_LEFT);
        delete gone;
        frame(int(empty.x), int(empty.y), 0);
        EXPECT_EQ(Gui::getFocus(), nullptr);
    }

    // A double click on the X arrow: reported, then dragged as a press.
    vec2 tip = origin + normalize(glmPixel(m, vec3(1.0f, 0.0f, 0.0f)) - origin) * 100.0f;
    EXPECT_EQ(frame(int(tip.x), int(tip.y), App::BUTTON_LEFT | App::BUTTON_DCLICK),
              Events{"T DOUBLE_CLICKED"});
    EXPECT_EQ(Gui::getMouseGrab(), 1);
    EXPECT_EQ(release(tip), Events{"T CLICKED"});

    // The origin behind the camera: no drawing, no drag.
    m.setTransform(translate(0.0f, -20.0f, 0.0f));
    frame(0, 0, 0);
    events.take();
    gui.drawn.clear();
    vec2 behind = glmPixel(m, vec3(0.3f, -20.0f, 0.0f));
    frame(int(behind.x), int(behind.y), App::BUTTON_LEFT);
    frame(int(behind.x) + 20, int(behind.y), App::BUTTON_LEFT);
    EXPECT_EQ(Gui::getMouseGrab(), 0);
    EXPECT_EQ(m.getTransform(), translate(0.0f, -20.0f, 0.0f));
    frame(0, 0, 0);
}

} // namespace
