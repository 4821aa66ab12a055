#pragma once
// The behaviour of the flat image button, apart from any widget: its four states, the press
// and release rules, groups, hot tracking, the drop-down with its hold delay and corner area,
// and auto-repeat. The widget feeds it mouse events and paints what it says; the timer is
// injected so that tests run it on their own clock.
#include <functional>

namespace glint {

enum class TibState { Up = 0, Disabled = 1, Down = 2, Exclusive = 3 };

// One timer the model starts, re-times and stops.
class TibTimer {
public:
    virtual ~TibTimer() = default;
    virtual void Start(int intervalMs) = 0;
    virtual void SetInterval(int intervalMs) = 0;
    virtual void Stop() = 0;
};

class TImageButtonModel;

// What the model asks of the widget that shows it.
struct TibWidgetHooks {
    // Whether the button holds the mouse capture (the widget while a button is held).
    std::function<bool()> HasCapture;
    std::function<void()> ReleaseCapture;
    // Makes the program-wide last hot button this one; the model of the previous one is cooled.
    std::function<void(TImageButtonModel*)> BecomeLastHot;
    // The timer, made on first need (owned by whoever makes it).
    std::function<TibTimer*()> MakeTimer;
    std::function<void()> FreeTimer;
};

class TImageButtonModel {
public:
    static constexpr int kFirstRepeatMs = 400;
    static constexpr int kRepeatMs = 100;

    // Size of the button (the corner area and "inside" depend on it).
    int Width = 23;
    int Height = 22;
    bool Enabled = true;
    bool AutoRepeat = false;
    bool HasDropDownMenu = false;
    bool HasOnDropDown = false;
    int DropDownDelay = 0;
    int GroupIndex = 0;
    bool AllowAllUp = false;

    TibState State = TibState::Up;
    bool Down = false;
    bool Hot = false;
    bool Pressing = false;

    // What the button does; none of them need be set.
    std::function<void()> OnClick;
    std::function<void()> OpenDropDown; // fires OnDropDown and pops the menu up
    std::function<void()> Repaint;
    // The button-pressed notice to the other buttons of the parent (group, sender).
    std::function<void(int group, TImageButtonModel& sender)> InformGroup;
    std::function<void()> OnMouseEnter, OnMouseLeave;
    TibWidgetHooks Widget;

    bool HasDropDown() const { return HasDropDownMenu || HasOnDropDown; }
    void SetDropDownMenu(bool has);
    bool InCornerArea(int x, int y) const;

    void SetDown(bool value);
    void SetEnabled(bool enabled);
    // The notice of another button of the parent.
    void GroupPressed(int group, const TImageButtonModel& sender);

    void MouseDown(bool left, int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(bool left, int x, int y);
    void TimerStep();
    void MouseEnter();
    void MouseLeave();
    void UpdateHot(bool pointerInside);
    // Painting's first step: the state follows the enabled flag.
    void SyncState();
    void Click();

private:
    bool Inside(int x, int y) const { return x >= 0 && x < Width && y >= 0 && y <= Height; }
    void Paint()
    {
        if (Repaint)
            Repaint();
    }
    void EndPressForDropDown();
    void DropTimer();

    TibTimer* timer_ = nullptr;
};

} // namespace glint
