// The order in which the player draws and picks HUD components after scripts change their z-orders and containers,
// with and without a pick between the changes, and after a click whose handler re-orders what lies under the cursor.
#include "support/Picture.h"
#include "support/TestData.h"
#include "support/TestGames.h"
#include "support/TestImages.h"

#include <gmock/gmock.h>

#include <sys/wait.h>

namespace Corvane::Testing {
namespace {

using testing::HasSubstr;

// Six columns, each a stack of full-height labels, tagged by column and colour.
constexpr const char* kBuild = R"(local u = application.getCurrentUser()
local w = 100 / 6
local colours = { r = {255, 0, 0}, g = {0, 255, 0}, b = {0, 0, 255}, k = {255, 255, 0} }
local function make(col, name, kind)
    local c = hud.newComponent(u, kind or hud.kComponentTypeLabel, 'c' .. col .. '.' .. name)
    hud.setComponentPosition(c, (col - 0.5) * w, 50)
    hud.setComponentSize(c, w, 100)
    local rgb = colours[name] or {128, 128, 128}
    hud.setComponentBackgroundColor(c, rgb[1], rgb[2], rgb[3], 255)
    return c
end
local function stack(col)
    return make(col, 'r'), make(col, 'g'), make(col, 'b')
end
local function pick(col)
    return hud.getComponentAtPoint(u, (col - 0.5) * w, 50)
end
-- Top to bottom, by picking and hiding; all are shown again after.
local function order(col)
    local seen, hidden, count = '', {}, 0
    local c = pick(col)
    while c do
        seen = seen .. (count > 0 and ' ' or '') .. string.sub(hud.getComponentTag(c), 4)
        hud.setComponentVisible(c, false)
        count = count + 1
        hidden[count] = c
        c = pick(col)
    end
    for i = 1, count do hud.setComponentVisible(hidden[i], true) end
    return seen
end

-- 1 and 2: a raise, a raise of one before it, and the first one lowered again; without and with reads between.
local r, g, b = stack(1)
hud.setComponentZOrder(g, 200) hud.setComponentZOrder(r, 200) hud.setComponentZOrder(g, 127)
r, g, b = stack(2)
hud.setComponentZOrder(g, 200) pick(2) hud.setComponentZOrder(r, 200) pick(2) hud.setComponentZOrder(g, 127)
-- 3: one destroyed while its change and another's wait.
r, g, b = stack(3)
hud.setComponentZOrder(b, 200) hud.setComponentZOrder(r, 200) hud.destroyComponent(b)
-- 4: one that joins a container while its change waits, and a change of the container itself.
local k = make(4, 'k', hud.kComponentTypeContainer)
r, g, b = stack(4)
hud.setComponentZOrder(g, 50) hud.setComponentContainer(g, k) hud.setComponentZOrder(b, 10) hud.setComponentZOrder(k, 200)
hud.setComponentZOrder(g, 60)
-- 5: many changes, two of them to the top z-order; the first raised there stays above the second.
local many = {}
for i = 0, 499 do many[i] = make(5, tostring(i)) end
hud.setComponentBackgroundColor(many[83], 255, 255, 255, 255)
for i = 0, 499 do hud.setComponentZOrder(many[i], (i * 37) % 256) end
-- 6: changed by a click's handler, and picked by the next input step.
stack(6)
for col = 1, 4 do log.message('order ', col, ': ', order(col)) end
log.message('top 5: ', hud.getComponentTag(pick(5)))
log.message('ready')
)";

TEST(HUDOrderTest, ThePlayerDrawsAndPicksTheOrderOfEachChangeInTurn)
{
    const TemporaryFolder folder;
    Authoring::AIModelWriter model = MainModel();
    model.Text("under")
        .Handler("onInit", kBuild)
        .Handler("onMouseButtonDown(b, x, y)", R"(local u = application.getCurrentUser()
            hud.setComponentZOrder(hud.getComponent(u, 'c6.b'), 0)
            hud.setComponentZOrder(hud.getComponent(u, 'c6.r'), 255)
            log.message('down'))")
        .Handler("onMouseButtonUp(b, x, y)", R"(local u = application.getCurrentUser()
            hud.destroyComponent(hud.getComponent(u, 'c6.r'))
            log.message('up'))")
        .Handler("onEnterFrame", R"(local c = hud.getUnderCursorComponent(application.getCurrentUser())
            local tag = c and hud.getComponentTag(c) or 'none'
            if tag ~= this.under() then this.under(tag) log.message('under ', tag) end)")
        .Handler("onKeyboardKeyDown(key)", "application.quit()");
    WriteBytes(folder / "Game/VZRMain.qmk", MakeGamePack(model).Build());
    // Each step waits for the frame that shows the last one, so that a slow machine does not deliver the press and
    // the release to one frame; a wait gives up after twenty seconds and leaves the fault to the checks below.
    WriteText(folder / "drive.sh", R"("$@" & player=$!
        seen() { for i in $(seq 400); do grep -q "^$1" errors.txt && return; sleep 0.05; done; }
        seen ready
        window=$(xdotool search --sync --onlyvisible --pid $player | head -n 1)
        xdotool mousemove --window $window 88 32
        seen 'under c6.b'
        xdotool mousedown 1
        seen 'under c6.r'
        xdotool mouseup 1
        seen 'under c6.g'
        xdotool key Escape
        wait $player)");
    const std::string command =
        "cd '" + folder.Path().string() +
        "' && timeout -s KILL 120 xvfb-run -a env LSAN_OPTIONS=detect_leaks=0 sh drive.sh '" CORVANE_PLAYER
        "' --size 96x64 --screenshot shot.bmp Game >errors.txt 2>&1";
    const int status = std::system(command.c_str());
    const std::string errors = ReadText(folder / "errors.txt");
    ASSERT_EQ(WEXITSTATUS(status), 0) << errors;

    // Top first.
    for (const char* line :
         {"order 1: r g b\n", "order 2: r g b\n", "order 3: r g\n", "order 4: g k r b\n", "top 5: c5.83\n"})
        EXPECT_THAT(errors, HasSubstr(line));
    // Under the cursor: the top one before the press, the one that the press raised, and after the release, which
    // destroyed that one, the next.
    const size_t down = errors.find("down\n");
    const size_t up = errors.find("up\n", down);
    ASSERT_NE(up, std::string::npos) << errors;
    EXPECT_LT(errors.find("under c6.b\n"), down) << errors;
    EXPECT_LT(errors.find("under c6.r\n", down), up) << errors;
    EXPECT_NE(errors.find("under c6.g\n", up), std::string::npos) << errors;

    const Bitmap shot = MagickDecode(ReadBytes(folder / "shot.bmp"), "bmp", 4);
    const auto at = [&](int column) {
        const uint8_t* pixel = &shot.pixels[4 * (32 * shot.width + 16 * column - 8)];
        return Pixel{pixel[0], pixel[1], pixel[2], pixel[3]};
    };
    EXPECT_THAT(at(1), IsColor(255, 0, 0));
    EXPECT_THAT(at(2), IsColor(255, 0, 0));
    EXPECT_THAT(at(3), IsColor(255, 0, 0));
    EXPECT_THAT(at(4), IsColor(0, 255, 0));
    EXPECT_THAT(at(5), IsColor(255, 255, 255));
    EXPECT_THAT(at(6), IsColor(0, 255, 0));
}

} // namespace
} // namespace Corvane::Testing
