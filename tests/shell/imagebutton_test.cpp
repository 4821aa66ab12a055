/*
 * Drives a push-button model without a window: the tests call its mouse, enable and timer methods
 * directly, then check the state, the clicks and the menu openings. Rig ties one model to counters
 * and supplies a recording timer when the model asks for one. Time passes only when a test fires
 * the timer step by hand, so nothing waits for a real clock. Group, menu and repeat settings are
 * made before the press they affect, and moves and releases follow that press.
 */
#include "appbase/model/imagebutton_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace glint {
namespace {

// The test clock: records what the model asks of its timer.
class FakeTimer : public TibTimer {
public:
    bool Running = false;
    int Interval = 0;
    void Start(int ms) override
    {
        Running = true;
        Interval = ms;
    }
    // Changes the pace only; a stopped timer stays stopped, as Running isn't touched.
    void SetInterval(int ms) override { Interval = ms; }
    void Stop() override { Running = false; }
};

// The callbacks capture this, so a Rig must stay where it was built and can't be copied or moved.
struct Rig {
    TImageButtonModel b;
    int clicks = 0, dropDowns = 0;
    std::unique_ptr<FakeTimer> timer;
    Rig()
    {
        b.OnClick = [this] { ++clicks; };
        b.OpenDropDown = [this] { ++dropDowns; };
        // The Rig owns the timer and the model gets a bare pointer. Until the model asks for one,
        // timer is null, which lets a test prove that no timer was needed.
        b.Widget.MakeTimer = [this] {
            timer = std::make_unique<FakeTimer>();
            return timer.get();
        };
        // Does nothing because the unique_ptr keeps ownership; tests can still read the timer
        // after the model is done with it.
        b.Widget.FreeTimer = [] {};
    }
    // The timer fires while it runs.
    void Tick()
    {
        ASSERT_TRUE(timer && timer->Running);
        b.TimerStep();
    }
};

TEST(ImageButton, PressMoveAndRelease)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> moves;
        std::pair<int, int> release;
        TibState whileHeld;
        int clicks;
    };
    // The model keeps its default size here. The edges differ: y = 22 still counts as inside, but
    // x = 23 is already outside.
    const Case cases[] = {
        {"release inside", {}, {5, 5}, TibState::Down, 1},
        {"out and release outside", {{30, 5}}, {30, 5}, TibState::Up, 0},
        {"out, back in, release", {{30, 5}, {5, 5}}, {5, 5}, TibState::Down, 1},
        {"bottom row counts as inside", {}, {5, 22}, TibState::Down, 1},
        {"right edge is outside", {{23, 5}}, {23, 5}, TibState::Up, 0},
    };
    for (const Case& c : cases) {
        Rig r;
        r.b.MouseDown(true, 5, 5);
        EXPECT_EQ(r.b.State, TibState::Down) << c.what;
        for (auto [x, y] : c.moves)
            r.b.MouseMove(x, y);
        // Checked after the last move and before the release: leaving the button raises it, and
        // coming back presses it again, all within one press.
        EXPECT_EQ(r.b.State, c.whileHeld) << c.what;
        r.b.MouseUp(true, c.release.first, c.release.second);
        EXPECT_EQ(r.b.State, TibState::Up) << c.what;
        EXPECT_EQ(r.clicks, c.clicks) << c.what;
        // The press must end wherever the button is released, or later moves would still count as
        // dragging.
        EXPECT_FALSE(r.b.Pressing);
    }
}

TEST(ImageButton, GroupsLatchAndRelease)
{
    for (bool allowAllUp : {false, true}) {
        Rig a, b;
        for (Rig* r : {&a, &b}) {
            r->b.GroupIndex = 1;
            r->b.AllowAllUp = allowAllUp;
            // Stands in for the parent that passes a press on to the whole group. The sender gets
            // the message too, so GroupPressed must not release the button that caused it.
            r->b.InformGroup = [&](int group, TImageButtonModel& sender) {
                a.b.GroupPressed(group, sender);
                b.b.GroupPressed(group, sender);
            };
        }
        a.b.MouseDown(true, 5, 5);
        a.b.MouseUp(true, 5, 5);
        EXPECT_TRUE(a.b.Down);
        EXPECT_EQ(a.b.State, TibState::Exclusive);
        b.b.MouseDown(true, 5, 5);
        b.b.MouseUp(true, 5, 5);
        EXPECT_TRUE(b.b.Down);
        EXPECT_FALSE(a.b.Down); // pressing the second releases the first
        EXPECT_EQ(a.b.State, TibState::Up);
        // Clicking the down button again releases it only with AllowAllUp.
        b.b.MouseDown(true, 5, 5);
        b.b.MouseUp(true, 5, 5);
        EXPECT_EQ(b.b.Down, !allowAllUp) << allowAllUp;
        // Both presses count as clicks, even when the second one can't release the button.
        EXPECT_EQ(b.clicks, 2);
    }
}

TEST(ImageButton, SetDownNeedsAGroup)
{
    Rig r;
    r.b.SetDown(true);
    // Without a group index there is nothing to latch into, so the call has no effect.
    EXPECT_FALSE(r.b.Down);
    r.b.GroupIndex = 3;
    r.b.SetDown(true);
    EXPECT_TRUE(r.b.Down);
    r.b.SetDown(false); // AllowAllUp off: a down group button stays down
    EXPECT_TRUE(r.b.Down);
}

TEST(ImageButton, DisabledAndEnabledAgain)
{
    Rig r;
    r.b.GroupIndex = 2;
    r.b.SetDown(true);
    r.b.MouseDown(true, 5, 5);
    // Disabling in the middle of a press cancels it, so the release that follows gives no click.
    // Down is kept, which is why enabling again returns to Exclusive and not to Up.
    r.b.SetEnabled(false);
    EXPECT_EQ(r.b.State, TibState::Disabled);
    EXPECT_FALSE(r.b.Pressing);
    r.b.MouseUp(true, 5, 5);
    EXPECT_EQ(r.clicks, 0);
    r.b.SetEnabled(true);
    EXPECT_EQ(r.b.State, TibState::Exclusive); // down with a group
    Rig plain;
    plain.b.SetEnabled(false);
    plain.b.MouseDown(true, 5, 5);
    EXPECT_EQ(plain.b.State, TibState::Disabled);
    plain.b.SetEnabled(true);
    EXPECT_EQ(plain.b.State, TibState::Up);
}

TEST(ImageButton, HoldDelayOpensTheMenuWithoutAClick)
{
    Rig r;
    r.b.SetDropDownMenu(true);
    r.b.DropDownDelay = 500;
    r.b.MouseDown(true, 5, 5);
    ASSERT_TRUE(r.timer);
    EXPECT_EQ(r.timer->Interval, 500);
    // When the delay runs out the menu opens and the timer stops. The press is used up, so the
    // later release doesn't count as a click.
    r.Tick();
    EXPECT_EQ(r.dropDowns, 1);
    EXPECT_FALSE(r.timer->Running);
    r.b.MouseUp(true, 5, 5);
    EXPECT_EQ(r.clicks, 0);
    EXPECT_EQ(r.b.State, TibState::Up);

    Rig early;
    early.b.SetDropDownMenu(true);
    early.b.DropDownDelay = 500;
    early.b.MouseDown(true, 5, 5);
    early.b.MouseUp(true, 5, 5); // released before the delay: a click, no menu
    EXPECT_EQ(early.clicks, 1);
    EXPECT_EQ(early.dropDowns, 0);
    EXPECT_FALSE(early.timer->Running);
}

TEST(ImageButton, ClickThenMenuWithoutDelay)
{
    Rig r;
    std::vector<const char*> order;
    r.b.OnClick = [&] { order.push_back("click"); };
    r.b.OpenDropDown = [&] { order.push_back("menu"); };
    // Without a delay the menu waits for the release, and the click handler runs before it opens.
    r.b.SetDropDownMenu(true);
    r.b.MouseDown(true, 5, 5);
    EXPECT_FALSE(r.timer); // no delay, no timer
    r.b.MouseUp(true, 5, 5);
    EXPECT_EQ(order, (std::vector<const char*>{"click", "menu"}));
}

TEST(ImageButton, CornerAreaOpensAtOnce)
{
    TImageButtonModel m;
    EXPECT_TRUE(m.InCornerArea(20, 21));
    EXPECT_FALSE(m.InCornerArea(10, 10));
    EXPECT_FALSE(m.InCornerArea(23, 21));
    Rig r;
    r.b.SetDropDownMenu(true);
    // A press in the corner opens the menu and ends the press at once, so the release has nothing
    // left to click. The press at (10, 10) further down opens nothing yet.
    r.b.MouseDown(true, 20, 21);
    EXPECT_EQ(r.dropDowns, 1);
    EXPECT_EQ(r.clicks, 0);
    EXPECT_FALSE(r.b.Pressing);
    r.b.MouseUp(true, 20, 21);
    EXPECT_EQ(r.clicks, 0);
    Rig middle;
    middle.b.SetDropDownMenu(true);
    middle.b.MouseDown(true, 10, 10);
    EXPECT_EQ(middle.dropDowns, 0);
}

TEST(ImageButton, AutoRepeatAt400Then100)
{
    Rig r;
    r.b.AutoRepeat = true;
    r.b.MouseDown(true, 5, 5);
    ASSERT_TRUE(r.timer);
    EXPECT_EQ(r.timer->Interval, 400);
    EXPECT_EQ(r.clicks, 0);
    r.Tick();
    EXPECT_EQ(r.clicks, 1);
    // The first step clicks and shortens the wait from 400 to 100 ms. Three steps give three
    // clicks, and the release inside adds the fourth.
    EXPECT_EQ(r.timer->Interval, 100);
    r.Tick();
    r.Tick();
    EXPECT_EQ(r.clicks, 3);
    r.b.MouseUp(true, 5, 5); // the release inside clicks too
    EXPECT_EQ(r.clicks, 4);
    EXPECT_FALSE(r.timer->Running);

    Rig menu;
    menu.b.AutoRepeat = true;
    // A menu and auto-repeat exclude each other: setting the menu clears AutoRepeat.
    menu.b.SetDropDownMenu(true);
    EXPECT_FALSE(menu.b.AutoRepeat);
}

TEST(ImageButton, AFailingRepeatStopsTheTimer)
{
    Rig r;
    r.b.AutoRepeat = true;
    r.b.OnClick = [] { throw 1; };
    r.b.MouseDown(true, 5, 5);
    // The handler's exception reaches the caller, but the timer has to be stopped on the way out,
    // or it would go on firing into a failing handler.
    EXPECT_THROW(r.b.TimerStep(), int);
    EXPECT_FALSE(r.timer->Running);
}

TEST(ImageButton, OneHotButtonAtATimeAndHotAfterAClick)
{
    TImageButtonModel* lastHot = nullptr;
    Rig a, b;
    for (Rig* r : {&a, &b})
        r->b.Widget.BecomeLastHot = [&](TImageButtonModel* m) {
            // Only a different button loses its hot state; without the second test a button
            // announcing itself twice would switch itself off.
            if (lastHot && lastHot != m)
                lastHot->Hot = false;
            lastHot = m;
        };
    a.b.MouseEnter();
    b.b.MouseEnter();
    EXPECT_FALSE(a.b.Hot);
    EXPECT_TRUE(b.b.Hot);
    b.b.MouseDown(true, 5, 5);
    b.b.MouseUp(true, 5, 5);
    EXPECT_TRUE(b.b.Hot);
    b.b.MouseLeave();
    EXPECT_FALSE(b.b.Hot);
}

} // namespace
} // namespace glint
