#pragma once
// A scan into an icon library of its own, adding as the icon library window does, with nothing
// shown: no status bar, no progress window, never stopped or paused. Header-only, so that the
// benchmarks can scan through the same host as the tests.
#include "appbase/model/settings.h"
#include "iconformats/iconlibrary.h"
#include "libraries/model/library_add.h"
#include "libraries/model/library_model.h"
#include "libraries/model/library_search_model.h"
#include "platform/bitmap.h"

#include <cstdint>
#include <vector>

namespace glint::test {

// An add that asks nothing and is never stopped.
class TSilentAddHost : public TLibraryAddHost {
public:
    bool StopRequested() const override { return false; }
    void SetStopRequested(bool) override {}
    bool AskSize(int&, int&, bool&, int&) override { return false; }
    void SetModified() override {}
};

class TLibraryScanHost : public TScanHost {
public:
    TLibraryScanHost() : adder_(library_, sources_, addHost_, search_) {}
    int ItemCount() const override { return library_.Icons.Count(); }
    const TIconList& Items() const { return library_.Icons; }
    void AddFileToLibrary(const QString& file, bool silent, QStringList& errors) override
    {
        adder_.AddFileToLibrary(file, QString(), &errors, silent, false, 0);
    }
    void AddItemWithoutDuplicates(const QString& file, QStringList& errors) override
    {
        adder_.AddItemWithoutDuplicates(file, QString(), 0, a_, b_, hashes_, &errors);
    }
    bool DuplicateKeysEmpty() const override { return hashes_.empty(); }
    void BuildDuplicateKeys() override { adder_.BuildDuplicateHashes(hashes_, a_, b_); }
    void FolderVisited() override {}
    void ShowAddedItems(int& lastCount) override { lastCount = ItemCount(); }
    void SetStatus(int, const QString&) override {}
    QString ProgressCaption() const override { return {}; }
    void SetProgressCaption(const QString&) override {}
    void SetProgressPath(const QString&) override {}
    void SetProgressFile(const QString&) override {}
    void SetProgressCount(int) override {}
    bool ProgressStopped() const override { return false; }
    bool ProgressPaused() const override { return false; }
    bool& StopFlag() override { return stop_; }
    void ProcessMessages() override {}
    void Sleep(int) override {}

private:
    TIconLibrary library_;
    TItemSources sources_;
    TSilentAddHost addHost_;
    // The default search settings, as a fresh program has them.
    const TSearchSettings search_;
    TLibraryAdder adder_;
    std::vector<uint32_t> hashes_;
    TBitmap a_, b_;
    bool stop_ = false;
};

} // namespace glint::test
