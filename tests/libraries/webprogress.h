#pragma once
// A progress window stand-in for the download and web-search tests: it keeps what was shown and
// presses Stop, Skip or double Skip when a test's hook says so.
#include "libraries/model/library_webload.h"

#include <QStringList>

#include <functional>
#include <map>
#include <utility>

namespace glint::test {

template <class Base = TScanProgress>
class RecordingProgressT : public Base {
public:
    std::map<TProgressText, QString> Texts;
    QStringList Paths;          // every text lbPath showed, in order
    QStringList PathValues;     // every address lbPathValue showed
    bool Stop = false, Skip = false, DoubleSkip = false, Pause = false, SkipShown = false;
    int Messages = 0;
    // Runs on every message pass with the pass count.
    std::function<void(RecordingProgressT&)> OnMessages;

    void SetText(TProgressText field, const QString& text) override
    {
        Texts[field] = text;
        if (field == TProgressText::Path && (Paths.isEmpty() || Paths.back() != text))
            Paths << text;
        if (field == TProgressText::PathValue)
            PathValues << text;
    }
    bool StopRequested() override { return Stop; }
    bool TakeSkip() override { return std::exchange(Skip, false); }
    bool TakeDoubleSkip() override { return std::exchange(DoubleSkip, false); }
    bool Paused() override { return Pause; }
    void ShowSkip() override { SkipShown = true; }
    void ProcessMessages() override
    {
        ++Messages;
        if (OnMessages)
            OnMessages(*this);
    }
};

using RecordingProgress = RecordingProgressT<>;

} // namespace glint::test
