/*
 * Turns mouse events, timer ticks and notices from other buttons into button state, repaints and
 * callbacks. A press sets Pressing and may start the timer; the release, or a drop-down that opens
 * first, clears Pressing and settles State. Grouped buttons change through SetDown, which
 * announces a press with InformGroup, and GroupPressed handles such a notice on the receiving
 * side. The timer pointer is borrowed: MakeTimer supplies it, and DropTimer stops it and hands it
 * back through FreeTimer.
 */
#include "appbase/model/imagebutton_model.h"

namespace glint {

void TImageButtonModel::SetDropDownMenu(bool has)
{
    HasDropDownMenu = has;
    if (has)
        AutoRepeat = false; // a held button with a menu opens it instead
    Paint();
}

bool TImageButtonModel::InCornerArea(int x, int y) const
{
    // At the default 23 by 22 the sum must reach 35, so (22, 13) is in the corner and (22, 12) is
    // not.
    return x >= 0 && y >= 0 && x < Width && y < Height && x + y >= Width + Height - 10;
}

void TImageButtonModel::SetDown(bool value)
{
    if (GroupIndex == 0)
        value = false;
    // Without AllowAllUp a button that is down cannot be raised here; it goes up through
    // GroupPressed when another button of its group goes down.
    if (value == Down || (Down && !AllowAllUp))
        return;
    Down = value;
    if (value) {
        if (State == TibState::Up)
            Paint();
        State = TibState::Exclusive;
        if (GroupIndex != 0 && InformGroup)
            InformGroup(GroupIndex, *this);
    } else {
        State = TibState::Up;
        Paint();
    }
}

void TImageButtonModel::GroupPressed(int group, const TImageButtonModel& sender)
{
    if (&sender == this || group != GroupIndex)
        return;
    if (sender.Down && Down) {
        Down = false;
        State = TibState::Up;
        Paint();
    }
    // Copied whether or not the sender is down, so the group agrees on one value.
    AllowAllUp = sender.AllowAllUp;
}

void TImageButtonModel::SetEnabled(bool enabled)
{
    Enabled = enabled;
    SyncState();
    Paint();
}

void TImageButtonModel::SyncState()
{
    if (!Enabled) {
        State = TibState::Disabled;
        Pressing = false;
    } else if (State == TibState::Disabled) {
        // A grouped button that was down when it was disabled comes back as Exclusive, not Up.
        State = Down && GroupIndex != 0 ? TibState::Exclusive : TibState::Up;
    }
}

void TImageButtonModel::Click()
{
    if (OnClick)
        OnClick();
    if (HasDropDown() && DropDownDelay == 0 && OpenDropDown)
        OpenDropDown();
}

void TImageButtonModel::DropTimer()
{
    if (!timer_)
        return;
    timer_->Stop();
    // Cleared before FreeTimer runs, so timer_ does not outlive the timer and a second call
    // returns at once.
    timer_ = nullptr;
    if (Widget.FreeTimer)
        Widget.FreeTimer();
}

void TImageButtonModel::MouseDown(bool left, int x, int y)
{
    if (left && Enabled) {
        if (State == TibState::Up) {
            State = TibState::Down;
            Paint();
        }
        Pressing = true;
    }
    const bool repeats = !HasDropDownMenu && AutoRepeat;
    const bool holds = HasDropDown() && DropDownDelay != 0;
    if ((repeats || holds) && Widget.MakeTimer) {
        if (!timer_)
            timer_ = Widget.MakeTimer();
        if (timer_)
            timer_->Start(HasDropDown() ? DropDownDelay : kFirstRepeatMs);
    }
    if (!AutoRepeat && HasDropDown() && InCornerArea(x, y)) {
        if (!timer_ && Widget.MakeTimer)
            timer_ = Widget.MakeTimer();
        // A press in the corner runs the timer's step at once instead of waiting for
        // DropDownDelay.
        TimerStep();
        DropTimer();
    }
}

void TImageButtonModel::MouseMove(int x, int y)
{
    if (Pressing) {
        const TibState before = State;
        if (Inside(x, y))
            State = Down ? TibState::Exclusive : TibState::Down;
        else
            State = Down ? TibState::Exclusive : TibState::Up;
        if (State != before)
            Paint();
    } else if (!Hot) {
        // Inside accepts y equal to Height, so the hot test is narrower: at height 22, row 22
        // counts for a press but not for hot.
        UpdateHot(Inside(x, y) && y < Height);
    }
}

void TImageButtonModel::MouseUp(bool left, int x, int y)
{
    if (Pressing) {
        // Cleared first, because MouseLeave, reached through UpdateHot below, ignores a button
        // that is still pressing.
        Pressing = false;
        const bool inside = Inside(x, y);
        if (GroupIndex == 0) {
            State = TibState::Up;
            Hot = false;
            if (inside)
                Paint();
        } else if (inside) {
            SetDown(!Down);
            if (Down)
                Paint();
        } else {
            if (Down)
                State = TibState::Exclusive;
            Paint();
        }
        if (inside)
            Click();
        UpdateHot(inside && y < Height);
    }
    DropTimer();
}

void TImageButtonModel::TimerStep()
{
    const bool captured = !Widget.HasCapture || Widget.HasCapture();
    if (HasDropDown()) {
        if (timer_)
            timer_->Stop();
        if (captured)
            EndPressForDropDown();
        return;
    }
    if (timer_)
        timer_->SetInterval(kRepeatMs);
    if (captured) {
        try {
            Click();
        } catch (...) {
            // A handler that throws ends the repeat; otherwise the timer would call it again 100
            // ms later while the button is held.
            DropTimer();
            throw;
        }
    }
}

void TImageButtonModel::EndPressForDropDown()
{
    if (Pressing) {
        // With Pressing cleared, the MouseUp that follows skips its click, so opening the
        // drop-down takes the click's place.
        Pressing = false;
        if (GroupIndex != 0) {
            SetDown(!Down);
        } else {
            State = TibState::Up;
            Hot = false;
            Paint();
        }
        if (Down)
            Paint();
    }
    if (Widget.ReleaseCapture)
        Widget.ReleaseCapture();
    if (OpenDropDown)
        OpenDropDown();
}

void TImageButtonModel::MouseEnter()
{
    if (Hot || !Enabled || (Widget.HasCapture && Widget.HasCapture()))
        return;
    Hot = true;
    Paint();
    if (Widget.BecomeLastHot)
        Widget.BecomeLastHot(this);
    if (OnMouseEnter)
        OnMouseEnter();
}

void TImageButtonModel::MouseLeave()
{
    if (!Hot || !Enabled || Pressing)
        return;
    Hot = false;
    Paint();
    if (OnMouseLeave)
        OnMouseLeave();
}

void TImageButtonModel::UpdateHot(bool pointerInside)
{
    if (!Enabled)
        return;
    if (pointerInside) {
        // Set to the opposite first so that MouseEnter passes its own Hot test; a button already
        // hot can then repaint and notify again.
        Hot = false;
        MouseEnter();
    } else {
        Hot = true;
        MouseLeave();
    }
}

} // namespace glint
