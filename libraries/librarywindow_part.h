#pragma once
// What the parts of a library window work on: the grid, the items, the kind's table, the
// long-operation protocol and the settings, each handed in by the window, which stays the part's
// way to its own state (file name, source records, questions, status bar). Each part derives from
// it and is handed the sibling parts it calls in its constructor.
namespace glint {

class TIconList;
class TLibraryOperations;
class TLibraryGrid;
class TLibraryWindow;
struct TGeneralSettings;
struct TLibraryKindInfo;

// What a part is handed, as one record the window fills once.
struct TLibraryPartContext {
    TLibraryWindow& Window;
    TLibraryGrid& Grid;
    TIconList& Items;
    const TLibraryKindInfo& Info;
    TLibraryOperations& Operations;
    TGeneralSettings& Settings;
};

class TLibraryPartBase {
public:
    explicit TLibraryPartBase(const TLibraryPartContext& context)
        : window_(context.Window), grid_(context.Grid), items_(context.Items), info_(context.Info),
          operations_(context.Operations), settings_(context.Settings)
    {
    }

protected:
    TLibraryWindow& window_;
    TLibraryGrid& grid_;
    TIconList& items_;
    const TLibraryKindInfo& info_;
    TLibraryOperations& operations_;
    TGeneralSettings& settings_;
};

} // namespace glint
