// What the fourteen measures return, report and draw.
#include "core/image/LandmarkLayout.h"
#include "core/measures/QuorvaneMeasures.h"

#include "core/measures/FaceMeasureContext.h"
#include "tests/core/CoreTest.h"

namespace quorvane {
namespace {

// Fills the test photo; a pixel that no longer has this colour has been drawn on.
constexpr Rgba32 Skin{200, 150, 100, 255};

std::vector<std::string> NamesOf(const MeasureValues& values) {
    std::vector<std::string> names;
    for (const MeasureValue& value : values)
        names.push_back(value.Name);
    return names;
}

// Ends each line with a newline, so an empty line in the context shows up as the blank line
// between two blocks.
std::string Statistics(const FaceMeasureContext& context) {
    std::string text;
    for (const std::string& line : context.TextLines)
        text += line + '\n';
    return text;
}

// Holds just for the 1024 x 1024 photo of Context(), where the whole area must still be Skin.
bool IsUndrawn(FaceMeasureContext& context) {
    return CountPixels(context.ToImage(), Skin) == 1024 * 1024;
}

class Measures : public CoreTest {
protected:
    /// A context on which every measure can work, at 0.25 mm a pixel.
    FaceMeasureContext Context() const {
        // Built anew from the fields below on each call, so a test changes a field first and then
        // asks for a context. A context made earlier keeps its own drawing and text lines.
        return {FaceImage::Filled(1024, 1024, Skin),
                Landmarks,
                Pix2mm,
                IsLateral,
                Lateral,
                HeadPose,
                FacePose::Frontal,
                false};
    }

    MeasureValues Values() const { return Context().Analyze(All, false).value(); }

    std::vector<Vec2> Landmarks = SyntheticFace::Front().Landmarks;
    std::vector<Vec2> Lateral{SyntheticFace::ProfileTruth.begin(), SyntheticFace::ProfileTruth.end()};
    // In the order yaw, pitch, roll, as the statistics show.
    std::vector<float> HeadPose{2, -3, 1};
    float Pix2mm = 0.25f;
    bool IsLateral = true;
    // The measures keep their switches between calls, so whatever a test turns off stays off for
    // its later contexts. The landmark dots are the last entry, which is why some tests drop it
    // with pop_back.
    MeasureList All = QuorvaneMeasures::AllMeasures();
};

TEST_F(Measures, WriteTheStatistics) {
    Landmarks[82].Y += 20;
    Landmarks[70].Y += 20;
    FaceMeasureContext context = Context();
    ASSERT_TRUE(context.Analyze(true));
    // Lengths scale with 0.25 and areas with its square: 3000 pixels are 3000 x 0.0625 = 187.5
    // mm². The px2mm line reads 0.240 and not 0.25, because it comes from the pupil distance
    // setting and not from the context's scale.
    EXPECT_EQ(Statistics(context),
              "FAI\n  fai: 4.99\n\n"
              "ORAL CE\n  oce.r: 27.7 mm\n  oce.l: 26.0 mm\n\n"
              "BROW\n  d.brow: 0.00 mm\n\n"
              "DENTAL\n  total: 225.0 mm²\n  left:  113.0 mm²\n  right: 112.0 mm²\n  ratio: 0.99\n  diff:  0.97 mm²\n\n"
              "EYE AREA\n  eye.r: 187.5 mm²\n  eye.l: 156.3 mm²\n  diff:  31.25 mm²\n  ratio: 0.83\n\n"
              "INTERCANTHAL\n  id: 40.0 mm\n\n"
              "MOUTH LENGTH\n  ml: 40.0 mm\n\n"
              "NOSE FRONTAL\n  alar:    30.0 mm\n  nostril: 15.0 mm\n\n"
              "OUTER EYE\n  oe: 90.0 mm\n\n"
              "LATERAL\n  nfa: 126.17°\n  nla: 123.01°\n\n"
              "POSITION\n  tilt:   0.00°\n  pd:     260 px\n  px2mm:  0.240\n\n"
              "POSE\n  pitch: -3.00°\n  roll:  1.00°\n  yaw:   2.00°\n\n");

    NumberFormat::SetDecimalSeparator(",");
    // The context already holds the full report, and Calc adds its lines at the end; hence the
    // check of the ending alone.
    MeasureOuterEyeCorners().Calc(context, true);
    EXPECT_THAT(Statistics(context), testing::EndsWith("oe: 90,0 mm\n\n"));
}

TEST_F(Measures, ReturnEveryValueInItemOrderWhateverIsShown) {
    const std::vector<std::string> items = QuorvaneMeasures::GetAllItems(All);
    // The 196 are an x and a y for 98 landmarks. Their names count from 1, so landmark-97-x
    // belongs to index 96.
    ASSERT_EQ(items.size(), 32u + 196u);
    FaceMeasureContext hidden = Context();
    const MeasureValues values = hidden.Analyze(All, false).value();
    EXPECT_EQ(NamesOf(values), items);
    EXPECT_TRUE(IsUndrawn(hidden));
    EXPECT_THAT(hidden.TextLines, IsEmpty());
    EXPECT_EQ(hidden.Values.Find("landmark-97-x"), 380);

    const MeasureValues drawn = Context().Analyze(All, true).value();
    for (const auto& [name, value] : values)
        EXPECT_EQ(drawn.Find(name), value) << name;

    All.pop_back(); // The landmark dots do not follow the switches.
    FaceMeasureContext switchedOff = Context();
    for (const auto& measure : All) {
        measure->SetEnabled(false);
        // Called directly, a switched off measure still returns its values and just draws nothing.
        // Analyze, used by Values() below, leaves such measures out, so its result is empty.
        for (const auto& [name, value] : measure->Calc(switchedOff, true))
            EXPECT_EQ(values.Find(name), value) << name;
    }
    EXPECT_TRUE(IsUndrawn(switchedOff));
    // The two area measures write their heading even when no item is shown.
    EXPECT_EQ(Statistics(switchedOff), "DENTAL\n\nEYE AREA\n\n");
    EXPECT_TRUE(Values().empty());
}

TEST_F(Measures, EachItemDrawsItsOwnPart) {
    constexpr Rgba32 gold = FaceMeasureContext::MeasureColor, cyan = MeasureLateral::ArrowColor;
    // The fills let the photo through: 222, 114, 84 is what 60 % of Skin and 40 % of (255, 60, 60)
    // give, so a change to Skin changes these numbers too.
    constexpr Rgba32 redFill{222, 114, 84, 255}, blueFill{144, 114, 162, 255};
    const struct {
        const char* Item;
        Vec2i At;
        Rgba32 Color;
    } cases[] = {{"fai", {410, 760}, gold},
                 {"oce.l", {610, 760}, gold},
                 {"oce.r", {410, 760}, gold},
                 {"id", {430, 480}, gold},
                 {"ml", {430, 760}, gold},
                 {"nose.alar", {450, 660}, gold},
                 {"nose.nostril", {480, 668}, gold},
                 {"oe", {330, 480}, gold},
                 {"brow.d", {0, 385}, MeasureBrows::ArrowColor},
                 {"brow.d", {1023, 385}, MeasureBrows::ArrowColor},
                 {"dental_right", {480, 760}, redFill},
                 {"dental_left", {540, 760}, blueFill},
                 {"eye.right", {380, 480}, redFill},
                 {"eye.left", {640, 480}, blueFill},
                 {"eye.right", {260, 524}, MeasureEyeArea::RightColor},
                 {"eye.left", {610, 524}, MeasureEyeArea::LeftColor},
                 {"tilt", {509, 0}, MeasurePosition::BisectColor},
                 {"sat", {843, 20}, Black},
                 {"hue", {1004, 181}, Black},
                 {"nfa", {280, 300}, cyan},
                 {"nla", {280, 860}, cyan},
                 {"tip_proj", {260, 540}, cyan}};
    All.pop_back();
    for (const auto& c : cases) {
        FaceMeasureContext context = Context();
        for (const auto& measure : All) {
            // Turning the measure off first clears what the previous case switched on; done after
            // SetItemEnabled, it would turn the item off again. The name is offered to each
            // measure, whether it has such an item or not.
            measure->SetEnabled(false);
            measure->SetItemEnabled(c.Item, true);
            measure->Calc(context, true);
        }
        EXPECT_EQ(PixelFromTop(context.ToImage(), c.At.X, c.At.Y), c.Color) << c.Item;
    }
}

TEST_F(Measures, ApplyToTheirKindOfView) {
    All.pop_back();
    for (const auto& measure : All)
        measure->UpdateForType(true);
    // For a lateral view just the profile, position and pose items remain.
    EXPECT_THAT(QuorvaneMeasures::GetAllItems(All),
                ElementsAre("nfa", "nla", "at", "nt", "at_nt", "tilt", "px2mm", "pd", "pitch", "roll", "yaw"));
    // An unknown item counts as enabled.
    EXPECT_TRUE(All.front()->IsEnabled("no such item"));
    EXPECT_THAT(MeasureLateral().Items[2], testing::FieldsAre("tip_proj", true, true, true, false));

    IsLateral = false;
    QuorvaneConfig::PupilDistMm = 52;
    EXPECT_FALSE(Values().Find("nfa"));
    // 52 mm over a pupil distance of 260 pixels is 0.2.
    EXPECT_EQ(Values().Find("px2mm"), 0.2f) << "by the setting, not by the context's scale";
}

TEST_F(Measures, ATiltedHeadIsNoAsymmetry) {
    // 0.96² + 0.28² = 1, so this is a pure rotation that keeps lengths, and its angle is atan(0.28
    // / 0.96). The shift added below changes no distance either.
    const float c = 0.96f, s = 0.28f; // 16.26°, clockwise on the screen
    for (Vec2& point : Landmarks)
        point = {c * point.X - s * point.Y + 200, s * point.X + c * point.Y - 150};
    const MeasureValues values = Values();
    EXPECT_NEAR(values.Find("tilt").value(), 16.26, 0.01);
    EXPECT_NEAR(values.Find("brow.d").value(), 0, 0.001);
    EXPECT_NEAR(values.Find("dental_ratio").value(), 1, 0.05);
}

TEST_F(Measures, DentalHalvesMayBeEmpty) {
    // Moves the inner lip 100 pixels left, wholly past the middle line. The right half then holds
    // the full 225 mm² and the left none, so the ratio is 0.
    for (int i = 88; i <= 95; ++i)
        Landmarks[i].X -= 100;
    EXPECT_EQ(Values().Find("dental_right"), 225);
    EXPECT_EQ(Values().Find("dental_ratio"), 0);

    // Without a usable scale the dental area falls back to 0, and two empty halves count as equal,
    // ratio 1. The eye areas pass the NaN on instead.
    Pix2mm = NAN;
    EXPECT_EQ(Values().Find("dental_area"), 0);
    EXPECT_EQ(Values().Find("dental_ratio"), 1);
    EXPECT_TRUE(std::isnan(Values().Find("eye.left").value()));
}

TEST_F(Measures, SkinToneAveragesBothCheeks) {
    // The right patch is 202 x 115 pixels; the left one becomes three times as large.
    Landmarks[59] = {400, 660};
    Landmarks[30] = {400 + 606, 546};
    FaceImage photo = FaceImage::Filled(1024, 1024, {0, 0, 200, 255});
    // Paints columns 248 to 399 green and blue in the 115 rows the patches cover. The mean is
    // taken over the pixels of both patches together, not over two patch means, which would halve
    // the weight of the larger one's share and give another hue.
    for (int y = 546; y <= 660; ++y)
        std::ranges::fill(photo.RowFromTop(y).subspan(248, 152), Rgba32(0, 255, 200, 255));
    FaceMeasureContext context(photo, Landmarks);
    // The mean green is 255 x 152 / 808 = 47.
    EXPECT_THAT(MeasureSkinTone().Calc(context, false),
                ElementsAre(testing::FieldsAre("hue", 225), testing::FieldsAre("sat", 100),
                            testing::FieldsAre("brightness", 78)));

    // The left patch now has no width, and the values are left out instead of being NaN.
    Landmarks[30].X = Landmarks[59].X;
    EXPECT_FALSE(Values().Find("hue"));
}

TEST_F(Measures, AMissingLateralLandmarkSpoilsOnlyItsOwnValues) {
    // One row for each of the six lateral points, naming the values that become NaN without it.
    // Without the fifth point no value is lost.
    const std::vector<std::string> spoiled[] = {
        {"nfa"}, {"nfa", "at", "nt", "at_nt"}, {"nfa", "nla", "at", "nt", "at_nt"}, {"nla"}, {}, {"nla"}};
    for (int missing = 0; missing < 6; ++missing) {
        // The point is kept so that it can be put back at the end of the round; otherwise the
        // losses would add up.
        const Vec2 placed = std::exchange(Lateral[missing], {-1, -1});
        FaceMeasureContext context = Context();
        std::vector<std::string> notNumbers;
        for (const auto& [name, value] : MeasureLateral().Calc(context, true))
            if (std::isnan(value))
                notNumbers.push_back(name);
        EXPECT_EQ(notNumbers, spoiled[missing]);
        EXPECT_EQ(IsUndrawn(context), missing == 2);
        Lateral[missing] = placed;
    }
    // With both points on one row the ratio has no defined value and must be NaN.
    Lateral[2].Y = Lateral[1].Y;
    EXPECT_TRUE(std::isnan(Values().Find("at_nt").value()));
}

TEST_F(Measures, ShortArraysAreNeverReadPastTheirEnd) {
    Landmarks.resize(1);
    // One point short of six, and the profile values are missing altogether rather than NaN.
    Lateral.resize(5);
    HeadPose.resize(1);
    using testing::FieldsAre;
    // Pitch and roll have no entry left in the head pose and read as 0, while yaw keeps its 2.
    // Measures that need more landmarks are left out without failing the analysis.
    EXPECT_THAT(Context().Analyze(true).value(),
                ElementsAre(FieldsAre("tilt", 0), FieldsAre("px2mm", 0.24f), FieldsAre("pd", 260),
                            FieldsAre("pitch", 0), FieldsAre("roll", 0), FieldsAre("yaw", 2),
                            FieldsAre("landmark-1-x", 240), FieldsAre("landmark-1-y", 470)));
    Landmarks.clear();
    // With no landmark at all the analysis itself fails.
    EXPECT_FALSE(Context().Analyze(true));
}

// Beyond the value checked, this relies on the sanitizers to catch a bad conversion or index.
TEST_F(Measures, WildCoordinatesSpoilOnlyTheirOwnValues) {
    FaceRenderer::DisplayMode = FaceRenderer::LandmarkDisplayMode::Lm;
    for (const float wild : WildValues) {
        // Both coordinates wild, then X alone, then the two with opposite signs.
        for (const Vec2 point : {Vec2(wild, wild), Vec2(wild, 500), Vec2(-wild, wild)}) {
            using namespace LandmarkLayout;
            for (const int index : {RightJawHigh, RightMidBrow, RightNoseWing, RightEye.First + 2, RightLowerLid,
                                    RightMouthCorner, UpperInnerLipMiddle, RightPupil})
                Landmarks[index] = point;
            // The opposite sign pulls the pupils apart, so the line between them, and what is
            // built on it, becomes extreme too.
            Landmarks[LeftPupil].Y = -point.Y;
            Lateral[1] = point;
            FaceMeasureContext context = Context();
            // The landmarks behind id are not among those moved, so it must still be 40 mm, 160
            // pixels at 0.25. The same indices are overwritten in each round, so nothing has to be
            // put back.
            EXPECT_EQ(context.Analyze(true).value().Find("id"), 40);
            FaceRenderer::DrawLandmarksOnto(context.ToImage(), Landmarks);
        }
    }
}

} // namespace
} // namespace quorvane
