// The control tree's ancestry and the mapping of coordinates between controls.
#include "TestControls.h"
#include "VelControlGeometry.h"
#include "VelRegion.h"

#include <gtest/gtest.h>

namespace {

// A window with a windowless child and grandchild, and a second child beside.
class ControlGeometryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.Create(nullptr, kVisible, VelRect(20, 30, 220, 230));
        child.Create(&window, kVisible, VelRect(10, 10, 110, 110));
        grandchild.Create(&child, kVisible, VelRect(5, 7, 45, 47));
        beside.Create(&window, kVisible, VelRect(120, 10, 190, 90));
    }

    RecordingControl window;
    RecordingControl child;
    RecordingControl grandchild;
    RecordingControl beside;
};

}  // namespace

TEST_F(ControlGeometryTest, AncestryFollowsTheParentChainOnly)
{
    const struct {
        const VelAbstractControl* ancestor;
        const VelAbstractControl* control;
        bool expected;
    } cases[] = {
        {&window, &grandchild, true},  {&child, &grandchild, true},
        {&window, &child, true},       {&grandchild, &grandchild, false},  // a control is not its own ancestor
        {&grandchild, &window, false}, {&beside, &grandchild, false},
        {&window, nullptr, false},     {nullptr, &grandchild, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, VelControlGeometry::IsAncestor(c.ancestor, c.control))
            << c.ancestor << " over " << c.control;

    EXPECT_EQ(&window, VelControlGeometry::GetNativeAncestor(&grandchild));
    EXPECT_EQ(&window, VelControlGeometry::GetNativeAncestor(&window));
    EXPECT_EQ(nullptr, VelControlGeometry::GetNativeAncestor(nullptr));
    // Every native window draws into a canvas of its own; its windowless
    // children draw into that one.
    EXPECT_EQ(&window, VelControlGeometry::GetCanvasHolder(&grandchild));
    EXPECT_EQ(nullptr, VelControlGeometry::GetCanvasHolder(nullptr));
}

TEST_F(ControlGeometryTest, CoordinatesMoveByTheDifferenceOfTopLeftCorners)
{
    // The grandchild's origin is (15, 17) in the window and (5, 7) in the child.
    VelPoint point(1, 2);
    VelControlGeometry::MapPointToControl(&grandchild, &window, point);
    EXPECT_EQ(VelPoint(16, 19), point);
    VelControlGeometry::MapPointToControl(&window, &grandchild, point);
    EXPECT_EQ(VelPoint(1, 2), point);

    RECT rect = {0, 0, 4, 4};
    VelControlGeometry::MapRectToAncestor(&grandchild, &child, rect);
    EXPECT_EQ(VelRect(5, 7, 9, 11), VelRect(rect));

    // Between two siblings' subtrees: from the grandchild to the control beside it.
    VelRegion region(VelRect(0, 0, 10, 10));
    VelControlGeometry::MapRegion(&grandchild, &beside, region);
    EXPECT_TRUE(region.Equals(VelRegion(VelRect(-105, 7, -95, 17))));

    std::vector<VelPoint> points = {VelPoint(0, 0), VelPoint(-3, 40)};
    VelControlGeometry::MapPoints(&child, &window, points);
    EXPECT_EQ(VelPoint(10, 10), points[0]);
    EXPECT_EQ(VelPoint(7, 50), points[1]);

    // Null for both stands for the same origin: nothing moves.
    VelPoint still(3, 4);
    VelControlGeometry::MapPointToControl(nullptr, nullptr, still);
    EXPECT_EQ(VelPoint(3, 4), still);
}
