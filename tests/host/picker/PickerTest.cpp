// The Android picker and the desktop's image clipboard.
#include "harness/TestVideo.h"
#include "host/picker/DesktopClipboard.h"
#include "host/picker/NativeImagePickerAndroid.h"
#include "platform/android/AndroidBridge.h"
#include "tests/support/TestPlatform.h"

#include <gtest/gtest.h>

namespace quorvane::test {
namespace {

using namespace platform;
using NativeImagePickerAndroid::PickAsync;

TEST(NativeImagePickerAndroid, OnePickAtATimeGetsItsAnswer) {
    TestPlatform platform(PlatformKind::Android);
    EXPECT_TRUE(NativeImagePickerAndroid::IsSupported());
    auto first = PickAsync(true);
    auto second = PickAsync(false);
    // While one pick is open, a second is answered at once with nothing. The first keeps its
    // place, and the pending request still asks for videos.
    ASSERT_TRUE(second.IsDone());
    EXPECT_EQ(second.Result(), std::nullopt);
    EXPECT_FALSE(first.IsDone());
    EXPECT_TRUE(platform.System.PendingPick->IncludeVideos);
    platform.System.AnswerPick("/photos/Zoë 1.jpg");
    EXPECT_EQ(platform.Await(std::move(first)), "/photos/Zoë 1.jpg");

    // The answer has freed the place, so a new pick goes through. Cancelling it gives the same
    // empty result as being refused.
    auto cancelled = PickAsync(false);
    EXPECT_FALSE(platform.System.PendingPick.value().IncludeVideos);
    platform.System.AnswerPick(std::nullopt);
    EXPECT_EQ(platform.Await(std::move(cancelled)), std::nullopt);
}

TEST(NativeImagePickerAndroid, AFailedOrAbandonedPickDoesNotBlockTheNext) {
    TestPlatform platform(PlatformKind::Android);
    // An empty substitute takes the picker class's place until broken is reset.
    auto broken = AndroidBridge::Substitute("com.ostvale.quorvane.QuorvanePhotoPicker", {});
    EXPECT_FALSE(NativeImagePickerAndroid::IsSupported());
    auto failed = PickAsync(true);
    // The error comes out of the task's result, not out of PickAsync itself.
    EXPECT_THROW(failed.Result(), JavaError);
    broken.reset();

    (void)PickAsync(true);
    // The answer arrives for a task that nobody holds. The pick after it is dropped without any
    // answer, and neither may keep the place taken.
    platform.System.AnswerPick("/nobody waits for this.jpg");
    (void)PickAsync(true);

    auto next = PickAsync(true);
    platform.System.AnswerPick("/next.jpg");
    EXPECT_EQ(platform.Await(std::move(next)), "/next.jpg");
}

TEST(AndroidBridge, ReachesTheActivityOnlyInPhoneMode) {
    TestPlatform platform(PlatformKind::Android);
    AndroidBridge::CurrentActivity().Call("moveTaskToBack", true);
    EXPECT_EQ(platform.System.TimesMovedToBackground, 1);

    // The kind of platform is looked up on each call, so changing it takes effect at once.
    Device::Current().Kind = PlatformKind::Linux;
    EXPECT_THROW((void)AndroidBridge::CurrentActivity(), JavaError);
    EXPECT_FALSE(NativeImagePickerAndroid::IsSupported());
}

TEST(DesktopClipboard, CarriesImagesOnTheDesktopOnly) {
    TestPlatform platform;
    const Texture image = NumberedFrame(1);
    DesktopClipboard::CopyImage(image);
    EXPECT_EQ(DesktopClipboard::TryGetImage(), image);

    Device::Current().Kind = PlatformKind::Android;
    DesktopClipboard::CopyImage(NumberedFrame(2));
    // On Android the copy does nothing, so the first image is still there, and reading gives
    // nothing in spite of it.
    EXPECT_EQ(platform.System.CopiedImage, image);
    EXPECT_FALSE(DesktopClipboard::TryGetImage());
}

} // namespace
} // namespace quorvane::test
