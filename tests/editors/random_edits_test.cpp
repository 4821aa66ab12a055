// A seeded run of a few hundred of the user's edits through the main window (pencil strokes,
// image switches, deletes, inserts, canvas sizes, effects and flips on floating selections, moved
// or not, written in by a click outside the frame, a change of tool or an undo, undos and redos)
// against a model of each image's history: after every step each image holds what its own
// history says, the selection afloat included (each undo and redo comes to a state the user
// saw), Undo and Redo are offered exactly when the image has a step to go to, and an animation's
// frames share one size.
#include "editors/WindowInput.h"

#include "canvas/model/pixelcanvas.h"
#include "canvas/canvassize_dialog.h"
#include "editors/model/iconeditor_document.h"
#include "editors/newframes_dialog.h"
#include "iconformats/icon.h"
#include "iconformats/undolist.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "support/Oracle.h"

#include "ui_fmCanvasSize.h"
#include "ui_fmNewFrame.h"

#include <QDialog>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace glint {
namespace {

using MainWindow = test::MainWithEditors;

// A bitmap's colours, with the mask's bit on top where there is one.
std::vector<uint32_t> ColoursOf(const TBitmap& colour, const TBitmap* mask)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < colour.Height(); ++y)
        for (int x = 0; x < colour.Width(); ++x)
            pixels.push_back(ReadColor(colour, x, y) ^ (mask && mask->Width() > x && mask->Height() > y
                                                             ? (ReadColor(*mask, x, y) & 1) << 31
                                                             : 0));
    return pixels;
}

// An image as the file would hold it (size, colours and mask), and the selection floating over it
// while it is edited: where it stands and its pixels.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    bool floating = false;
    TRect dest{0, 0, 0, 0};
    std::vector<uint32_t> selection;
    // A state recorded while the user did not see it (a write-in by an undo): the first redo
    // to it shows it, and from then on it is known.
    bool unseen = false;
    bool operator==(const Picture&) const = default;
};

Picture PictureOf(const TIconImage& image)
{
    TBitmap colour, mask;
    image.Render(nullptr, &colour, ColorNone, &mask);
    return {colour.Width(), colour.Height(), ColoursOf(colour, &mask), false, {0, 0, 0, 0}, {}};
}

// One image's history as the user made it: the states its steps recorded, where it stands among
// them, and the state shown when a selection was lifted or dropped since (no step).
struct History {
    std::vector<Picture> states;
    int at = 0;
    std::optional<Picture> present;
    // No undo since the newest step: the first undo records the present for the redo.
    bool newest = false;

    const Picture& Now() const { return present ? *present : states[size_t(at)]; }
    // The state first seen now, when it was recorded unseen.
    void Seen(const Picture& now)
    {
        if (!present && states[size_t(at)].unseen)
            states[size_t(at)] = now;
    }
    // A step records the present and leaves now.
    void Step(const Picture& now)
    {
        const Picture before = Now();
        states.resize(size_t(at) + 1);
        states[size_t(at)] = before;
        states.push_back(now);
        ++at;
        present.reset();
        newest = true;
    }
    void Shown(const Picture& now) { present = now; }
    void Undone()
    {
        if (std::exchange(newest, false) && present)
            states[size_t(at)] = *present;
        present.reset();
        --at;
    }
    void Redone()
    {
        present.reset();
        ++at;
    }
};

class RandomEdits {
public:
    RandomEdits(const QString& path, bool animation, unsigned seed) : animation_(animation), rng_(seed)
    {
        editor_ = w_.Open(path, 5);
        EXPECT_TRUE(editor_);
        // Every question is answered as the step wants it.
        editor_->DialogRunner = [this](QDialog& d) { return Answer(d); };
        for (const auto& image : editor_->Icon().Images())
            Fresh(*image);
    }
    ~RandomEdits()
    {
        if (editor_)
            editor_->DialogRunner = {};
    }

    void Run(int steps)
    {
        for (int step = 0; step < steps && !::testing::Test::HasFatalFailure(); ++step) {
            const std::string what = Act();
            SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
            Check();
            if (::testing::Test::HasFailure())
                return;
        }
    }

private:
    TIconImage& Current() { return *editor_->Icon().Images().Get(editor_->CurrentIndex()); }
    int Count() { return editor_->Icon().Images().Count(); }
    int Random(int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng_); }
    void Fresh(const TIconImage& image) { model_[image.Serial()] = History{{PictureOf(image)}, 0, {}, false}; }
    // The edited image as the user sees it, the selection afloat included.
    Picture Shown()
    {
        Picture p = PictureOf(Current());
        const TFloatingSelection& s = editor_->Canvas().Box().Selection();
        if (s.FrameActive) {
            p.floating = true;
            p.dest = s.DestRect;
            p.selection = ColoursOf(s.SelectionImage, &s.SelectionMask);
        }
        return p;
    }
    void Stepped() { model_[Current().Serial()].Step(Shown()); }

    int Answer(QDialog& d)
    {
        if (auto* frames = dynamic_cast<TNewFramesDialog*>(&d)) {
            frames->ui->edCnt->setValue(answer_.count);
            frames->ui->rbBefore->setChecked(answer_.before);
            frames->ui->rbAfter->setChecked(!answer_.before);
            frames->ui->cbUseCurrent->setChecked(answer_.useCurrent);
        } else if (auto* size = dynamic_cast<TCanvasSizeDialog*>(&d)) {
            size->ui->edWidth->setValue(answer_.width);
            size->ui->edHeight->setValue(answer_.height);
        }
        return int(QDialog::Accepted);
    }

    // Half the time a floating selection, while the selector is the tool, is dragged elsewhere on
    // the image with the mouse and left afloat.
    std::string MaybeDrag()
    {
        const TFloatingSelection& s = editor_->Canvas().Box().Selection();
        TPixelCanvas& box = editor_->Canvas().Box();
        if (!s.FrameActive || box.Mode() != tmSelector || Random(0, 1) == 0)
            return "";
        const TRect d = s.DestRect;
        const int dx = Random(-d.Left, box.Image()->Width() - d.Right);
        const int dy = Random(-d.Top, box.Image()->Height() - d.Bottom);
        test::DragSelection(w_, *editor_, dx, dy);
        EXPECT_TRUE(s.FrameActive);
        EXPECT_EQ(s.DestRect, (TRect{d.Left + dx, d.Top + dy, d.Right + dx, d.Bottom + dy})) << "dragged";
        return "selection dragged by " + std::to_string(dx) + "," + std::to_string(dy) + ", ";
    }

    // A floating selection is written in before any other action, as a step when it moved: by a
    // click outside its frame while the selector is the tool, or by a change of tool. It may
    // first be dragged elsewhere on the image with the mouse: a move is no step, the write-in's
    // undo takes it back.
    std::string SettleSelection()
    {
        const TFloatingSelection& s = editor_->Canvas().Box().Selection();
        if (!s.FrameActive)
            return "";
        TPixelCanvas& box = editor_->Canvas().Box();
        const std::string dragged = MaybeDrag();
        const bool moved = !(s.DestRect == s.SourceRect);
        const TPoint corner = box.Viewport().ImageToClient(box.Image()->Width(), box.Image()->Height());
        const QPoint outside(corner.X + 2 * box.Viewport().Scale, corner.Y + 2 * box.Viewport().Scale);
        std::string how;
        if (box.Mode() == tmSelector && Random(0, 1) == 1 && editor_->Canvas().viewport()->rect().contains(outside)) {
            QTest::mouseClick(editor_->Canvas().viewport(), Qt::LeftButton, {}, outside);
            w_.Settle();
            how = "clicked outside";
        } else {
            w_.Trigger("aToolPencil");
            how = "tool changed";
        }
        EXPECT_FALSE(s.FrameActive) << how;
        if (moved)
            Stepped();
        else
            model_[Current().Serial()].Shown(Shown());
        return dragged + (moved ? "selection written in, " : "selection dropped, ") + how + ", then ";
    }

    std::string Act()
    {
        const int pick = Random(0, 99);
        if (pick < 20)
            return Undo();
        if (pick < 30)
            return Redo();
        const std::string settled = SettleSelection();
        return settled + Change(pick);
    }

    std::string Change(int pick)
    {
        const TBitmap& shown = *editor_->Canvas().Box().Image();
        const int w = shown.Width(), h = shown.Height();
        if (pick < 52) {
            const int y = Random(0, h - 1), x0 = Random(0, w - 1), x1 = Random(0, w - 1);
            test::PencilLine(w_, *editor_, x0, x1, y, TColor(Random(0, 0xFFFFFF)));
            Stepped();
            return "stroke";
        }
        if (pick < 64) {
            const int row = Random(0, Count() - 1);
            test::ClickRow(w_, *editor_, row);
            return "switch to " + std::to_string(row);
        }
        if (pick < 69) {
            if (Count() < 2)
                return "no delete of the only image";
            const uint64_t gone = Current().Serial();
            w_.TriggerEnabled("aDrawDelete");
            model_.erase(gone);
            return "delete";
        }
        if (pick < 76) {
            if (Count() >= 6)
                return "no insert";
            const int before = Count();
            if (animation_) {
                answer_.count = Random(1, 2);
                answer_.before = Random(0, 1) == 1;
                answer_.useCurrent = Random(0, 1) == 1;
                w_.TriggerEnabled("aDrawNew");
            } else {
                w_.TriggerEnabled("aDrawDuplicate");
            }
            for (const auto& image : editor_->Icon().Images())
                if (!model_.count(image->Serial()))
                    Fresh(*image);
            return "insert " + std::to_string(Count() - before);
        }
        if (pick < 82) {
            answer_.width = 8 * Random(2, 6);
            answer_.height = animation_ ? answer_.width : 8 * Random(2, 6);
            w_.TriggerEnabled("mnToolsCanvasSize");
            if (animation_) {
                // Every frame changes and no frame's undo brings the old size back.
                for (const auto& image : editor_->Icon().Images())
                    Fresh(*image);
            } else {
                Stepped();
            }
            return "canvas size " + std::to_string(answer_.width) + "x" + std::to_string(answer_.height);
        }
        if (w < 4 || h < 4)
            return "no selection on a small image";
        // One after another: arguments have no order of evaluation, and every compiler must run
        // the same edits.
        const int x0 = Random(0, w / 2), y0 = Random(0, h / 2);
        const int x1 = Random(x0 + 2, w - 1), y1 = Random(y0 + 2, h - 1);
        test::Drag(w_, *editor_, "aToolSelector", x0, y0, x1, y1);
        // Lifting is no step: the effect's undo comes back to it.
        model_[Current().Serial()].Shown(Shown());
        // Invert Opacity is for 32-bit images only; the animation's frames are of fewer bits.
        const char* effects[] = {"mnEffectsGrayscale", animation_ ? "mnEffectsHueSaturation" : "mnEffectsInvertOpacity",
                                 "mnEffectsNegative", "aFlipH"};
        const char* effect = effects[Random(0, 3)];
        w_.TriggerEnabled(effect);
        Stepped();
        return std::string("selection and ") + effect;
    }

    std::string Undo()
    {
        History& h = model_[Current().Serial()];
        const TFloatingSelection& s = editor_->Canvas().Box().Selection();
        const TRect recorded = s.DestRect;
        const std::string dragged = MaybeDrag();
        // Undo is offered for a step, and for dropping a floating selection.
        const bool offered = w_.Enabled("aEditUndo");
        const bool step = editor_->Document().CanUndo();
        EXPECT_EQ(offered, step || s.FrameActive);
        // The history keeps its newest steps only.
        EXPECT_TRUE(step == (h.at > 0) || (h.at >= TUndoList::DefaultCapacity - 2 && !step))
            << "a step to undo " << step << " with " << h.at << " steps";
        if (!step) {
            h.states.erase(h.states.begin(), h.states.begin() + h.at);
            h.at = 0;
        }
        if (!offered)
            return dragged + "undo not offered";
        // Moved since its state was recorded (an effect's selection stands apart from its source
        // too, as new content does).
        const bool moved = s.FrameActive && !(s.DestRect == recorded);
        test::Key(w_, *editor_, Qt::Key_Z);
        if (moved) {
            // Written in first, a step whose state the redo shows; its undo takes back the move.
            Picture written;
            written.unseen = true;
            h.Step(written);
            h.Undone();
            return dragged + "undo of a moved selection";
        }
        if (step) {
            h.Undone();
            return dragged + "undo";
        }
        // The frame is dropped, no step taken.
        h.Shown(Shown());
        EXPECT_FALSE(h.Now().floating);
        return dragged + "undo of a floating selection";
    }

    std::string Redo()
    {
        History& h = model_[Current().Serial()];
        const bool offered = w_.Enabled("aEditRedo");
        EXPECT_EQ(offered, h.at + 1 < int(h.states.size()));
        if (!offered)
            return "redo not offered";
        test::Key(w_, *editor_, Qt::Key_Y);
        h.Redone();
        return "redo";
    }

    void Check()
    {
        ASSERT_EQ(model_.size(), size_t(Count()));
        const int width = editor_->Icon().Images().Get(0)->GetWidth();
        const int height = editor_->Icon().Images().Get(0)->GetHeight();
        for (int i = 0; i < Count(); ++i) {
            const TIconImage& image = *editor_->Icon().Images().Get(i);
            const auto found = model_.find(image.Serial());
            ASSERT_NE(found, model_.end()) << "image " << i;
            const Picture now = &image == &Current() ? Shown() : PictureOf(image);
            if (found->second.Now().unseen) {
                EXPECT_FALSE(now.floating) << "image " << i << ": a written-in selection afloat";
                found->second.Seen(now);
            }
            const Picture& want = found->second.Now();
            EXPECT_EQ(now.width, want.width) << "image " << i;
            EXPECT_EQ(now.height, want.height) << "image " << i;
            EXPECT_EQ(now.floating, want.floating) << "image " << i << ": a selection afloat";
            EXPECT_TRUE(now == want) << "image " << i << " holds other pixels than its history says";
            if (animation_) {
                EXPECT_EQ(image.GetWidth(), width) << "frame " << i;
                EXPECT_EQ(image.GetHeight(), height) << "frame " << i;
            }
        }
        EXPECT_EQ(editor_->Canvas().Box().IconImage(), &Current());
    }

    struct {
        int count = 1;
        bool before = false, useCurrent = true;
        int width = 32, height = 32;
    } answer_;
    MainWindow w_;
    TIconEditorWindow* editor_ = nullptr;
    bool animation_;
    std::mt19937 rng_;
    std::map<uint64_t, History> model_;
};

TEST(RandomEdits, EachIconImageKeepsItsOwnHistory)
{
    QTemporaryDir dir;
    const QString ico = dir.filePath(QStringLiteral("three.ico"));
    QStringList args{QStringLiteral("-c"), QStringLiteral("-b"), QStringLiteral("32"), QStringLiteral("-o"), ico};
    for (const auto& [side, colour] : {std::pair{16, "red"}, {32, "blue"}, {48, "lime"}}) {
        const QString png = dir.filePath(QStringLiteral("s%1.png").arg(side));
        test::MakePng(png, side, colour);
        args << png;
    }
    ASSERT_TRUE(test::RunOracle(QStringLiteral("icotool"), args, "icoutils"));
    RandomEdits run(ico, false, 20261215u);
    run.Run(300);
}

TEST(RandomEdits, AnAnimationsFramesShareOneSizeAndKeepTheirHistories)
{
    QTemporaryDir dir;
    const QString ani = test::MakeAni(dir, "bare");
    ASSERT_FALSE(ani.isEmpty());
    RandomEdits run(ani, true, 1206u);
    run.Run(300);
}

} // namespace
} // namespace glint
