#pragma once
// A change a canvas holds that is not in its image yet (a floating selection). Whoever reads the
// image whole asks for it to be written in first; a mere read for drawing leaves it pending.
namespace glint {

class TPendingEdit {
public:
    // Writes the change into the image (an edit step when it changes pixels); nothing pending after.
    virtual void CommitPending() = 0;

protected:
    ~TPendingEdit() = default;
};

} // namespace glint
