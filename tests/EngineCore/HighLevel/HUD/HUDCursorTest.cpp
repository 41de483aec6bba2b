#include "EngineCore/HighLevel/HUD/HUDCursor.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "support/KernelFixture.h"

namespace Corvane::Testing {
namespace {

using namespace EngineCore;

class HUDCursorTest : public KernelFixture {};

TEST_F(HUDCursorTest, SavesAnEmptyFileAndNeverLoads)
{
    ResourceFactory& factory = *kernel.GetResourceFactory();
    Ref<HUDCursor> cursor = factory.CreateTemporaryResource<HUDCursor>();
    ASSERT_TRUE(cursor);
    cursor->SetName("arrow");
    cursor->SetModified(true);
    std::filesystem::create_directories(home.Path() / "Resources/Cursors");
    ASSERT_TRUE(cursor->Save());
    EXPECT_FALSE(cursor->IsModified());
    const auto path = home.Path() / "Resources/Cursors/arrow.cur";
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    cursor = nullptr;

    EXPECT_FALSE(factory.GetResource<HUDCursor>("arrow"));
    EXPECT_FALSE(factory.GetResource<HUDCursor>("missing"));
}

TEST_F(HUDCursorTest, AFailedSaveIsReported)
{
    const Ref<HUDCursor> cursor = kernel.GetResourceFactory()->CreateTemporaryResource<HUDCursor>();
    ASSERT_TRUE(cursor);
    cursor->SetName("blocked");
    cursor->SetModified(true);
    std::filesystem::create_directories(home.Path() / "Resources/Cursors/blocked.cur/inside");
    EXPECT_FALSE(cursor->Save());
    EXPECT_TRUE(cursor->IsModified());
    EXPECT_TRUE(log.Contains("Counld not save HUDCursor"));
}

} // namespace
} // namespace Corvane::Testing
